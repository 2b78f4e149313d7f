#pragma once
// Where a path really leads on this device, every symbolic link on the way followed.

#include <optional>
#include <string>
#include <string_view>

namespace HVS {

/// The absolute place that the system reaches for `path`, resolved element by element as the
/// kernel does: each link is replaced by its target (the last element's too, so a dangling link
/// leads to where a new file would be created), and ".." after a link goes above the link's
/// target, not above the link. Elements that do not exist are kept as written, and a ".." after
/// one goes back to the folder before it. A relative `path` starts from the working folder.
///
/// Gives nothing for a path holding a NUL byte, for links that loop (more than 40 on the way),
/// and when an element cannot be examined for any reason other than that it does not exist.
/// Reads only link targets and entry kinds; changes nothing; safe on any thread.
std::optional<std::string> reached_path(std::string_view path);

/// Where the entry that `path` names lies: as `reached_path`, but a link that is the last element
/// is not followed, since an operation on the entry (a rename, a removal) acts on the link
/// itself. A final "/", ".", or ".." is followed as the kernel follows it. Fails as
/// `reached_path` does.
std::optional<std::string> reached_entry(std::string_view path);

}  // namespace HVS
