#pragma once
// A parsed request written out as short indented text, so that tests compare it with an
// expectation written by hand and a difference shows where the parse went wrong.

#include <string>

#include "pvl/request_parser.h"

namespace pvl_test {

/// One line for the root, one per transaction, one per command (indented by two) and one per
/// parameter object (indented by four), for example:
///   root urn:pvl cloud device
///   transaction t1
///     xs:command c1 FSRm.FSRm
///       FS_REMOVE files=[a,b] from=/mnt/usb0
std::string describe(const pvl::ParsedRequest& request);

/// A request root holding one transaction "t1" whose content is `commands`.
std::string one_transaction(const std::string& commands);

}  // namespace pvl_test
