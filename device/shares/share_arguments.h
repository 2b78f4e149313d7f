#pragma once
// Pure pieces of the share tool's argument lists: the two user lists of a protocol, the names and
// protocols that a request may hand the tool, and the finishing of a list. Nothing here runs a
// tool or writes a record.

#include <string>
#include <string_view>
#include <vector>

namespace HVS {
namespace shares {

/// The two user lists of one protocol argument: everybody who may read, and who may also write.
struct user_lists {
    std::vector<std::string> readers;
    std::vector<std::string> writers;

    /// "ReadWrite" puts `name` into both lists, "ReadOnly" into `readers`, anything else nowhere.
    void add(const std::string& name, std::string_view access);
};

/// "-" + protocol + "=" + readers joined by "," + ":" + writers joined by ",".
std::string protocol_argument(std::string_view protocol, const user_lists& lists);

/// True for the protocols that the share tool knows: "cifs", "http" and "afp".
bool is_share_protocol(std::string_view name);

/// False for a share name that would not name a folder of its own right on the volume ("", ".",
/// "..", one holding "/" or a backslash) or that the listing could not read back or a record
/// could not carry (a double quote or a control character).
bool is_acceptable_share_name(std::string_view name);

/// Turns every backslash of `arguments` into "/", then appends "-cifs=:", "-http=:" and "-afp=:"
/// for each of those protocols that `named` lacks, in that order.
void finish_arguments(std::vector<std::string>& arguments, const std::vector<std::string>& named);

/// The command as a log record shows it: the share tool's name and the arguments, by blanks.
std::string command_text(const std::vector<std::string>& arguments);

}  // namespace shares
}  // namespace HVS
