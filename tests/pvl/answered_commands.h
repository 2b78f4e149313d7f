#pragma once
// Runs PVL commands through the request processor and hands back each "xs:response" printed on
// its own, from column 0, so that a test compares it with a reply written out by hand.

#include <string>
#include <vector>

namespace pvl_test {

/// The printed "xs:response" elements of one transaction holding `commands`, in order.
std::vector<std::string> answer_all(const std::string& commands);

/// The printed "xs:response" of the one command `command`; a test failure when there is not
/// exactly one.
std::string answer(const std::string& command);

/// The response of `xs:get` "c1" of `resource_id` and `resource_type` holding `content`, the
/// resource's own elements, indented as they print at the "-s" element's depth.
std::string got(const std::string& resource_id, const std::string& resource_type,
                const std::string& content);

/// Each "Share" of the share collection reply, printed on its own from column 0 (or compact).
std::vector<std::string> listed_shares(bool compact = false);

}  // namespace pvl_test
