#pragma once
// How the file operations turn a request's folder and entry name into the entry's path, and a
// path back into the folder that holds its entry and the entry's name.

#include <boost/filesystem/path.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace HVS {

/// Appends `name` to `folder` with one "/" between them, unless `folder` is empty or ends in "/"
/// or `name` begins with "/"; an empty name leaves `folder` as it is. Pure text: nothing is
/// normalised or looked up.
boost::filesystem::path join(const boost::filesystem::path& folder, const std::string& name);

/// The entry `name` of `folder` (as `join` makes it), or nothing when the name does not name an
/// entry below the folder: "", ".", "./", "x/..", ".." and "../y" come out at or above the folder
/// itself, and a NUL byte in either would make the system reach another place than the one
/// checked. Deeper names ("a/b") are entries. The caller refuses a name that gives nothing like a
/// name outside the shares.
std::optional<boost::filesystem::path> entry_of(const std::string& folder, const std::string& name);

/// The name of the entry that `path` names, in the folder that holds it: "/v/s/a" gives "a", and
/// so does "a". Final "/" are dropped first. The name is "", "." or ".." when the path ends in a
/// folder of its own rather than an entry ("/", "/v/s/.."): callers that act on the entry refuse
/// that. Pure text.
std::string entry_name(std::string_view path);

/// The folder that holds the entry that `path` names: "/v/s/a" gives "/v/s", "/a" gives "/", "a"
/// gives ".". Final "/" are dropped first; "/" is its own folder. Pure text.
std::string parent_of(std::string_view path);

/// True when `name` is one plain entry name: not empty, not "." or "..", and holding neither a
/// "/" nor a NUL byte. A rename takes only such a name, so that it never moves an entry elsewhere.
bool is_plain_name(const std::string& name);

/// True when `text` holds a NUL byte, which the system would take for the end of the path.
bool holds_nul(const std::string& text);

}  // namespace HVS
