#pragma once
// Reading the share tool's "-list_shares" output. A pure function: the caller runs the tool.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace HVS::shares {

/// One share line of the listing, as the tool prints it.
struct share_line {
    std::string id;          ///< the tool's number of the share (may be empty)
    std::string name;        ///< the share name
    std::string local_path;  ///< the share's path in the tool's drive form, backslashes kept
    /// The text between "cifs:(" and the first ")," after it, sought only in this share's own
    /// entry (up to the next share line); none when the entry has no such list.
    std::optional<std::string> access_list;
};

/// The share lines in the listing's order. The listing ends at a line whose path is empty, which
/// gives no share. Safe to call from several threads at once.
std::vector<share_line> parse_share_lines(std::string_view output);

}  // namespace HVS::shares
