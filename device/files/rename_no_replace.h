#pragma once
// The one way the agent renames an entry: never onto something that is there.

#include <system_error>

namespace HVS {

/// An entry named relative to an open folder (or to the working folder, `AT_FDCWD`), as the *at
/// system calls take it. The name is the caller's; it must hold no NUL byte.
struct place_in {
    int folder;
    const char* name;
};

/// Renames `from` (a file, folder or link; a link is renamed, not followed) to `to` unless
/// something is there already, a dangling link included; then fails with `file_exists` and
/// changes nothing. Both are named relative to open folders: nothing done to the paths of those
/// folders meanwhile can carry the rename elsewhere. Safe against a concurrent creator. Fails
/// with `cross_device_link` between volumes, leaving both untouched. Works also where the file
/// system lacks an atomic no-replace rename (FUSE, old kernels): see `rename_over_placeholder_at`.
[[nodiscard]] std::error_code rename_no_replace_at(const place_in& from, const place_in& to);

/// The fallback of `rename_no_replace_at`: claims `to` with a new empty entry of `from`'s kind
/// (made exclusively, so a concurrent creator loses) and renames `from` over that placeholder.
/// A folder can only replace an empty folder, so anything put into the placeholder meanwhile
/// makes the rename fail rather than be lost. On failure the placeholder is removed again (one
/// whose removal fails is named in an error record), and no empty placeholder is ever left under
/// `to` by a failed close either. Between volumes it fails with `cross_device_link` before it
/// makes anything. Exposed so that it can be tried on file systems that do have the atomic rename.
[[nodiscard]] std::error_code rename_over_placeholder_at(const place_in& from, const place_in& to);

/// Gives the file `from` the name `to` unless something is there, as `rename_no_replace_at`
/// does. Where the file system lacks the atomic rename, the file gets `to` as a hard link and
/// then loses `from`, so that `to` never names anything but the whole file; a `from` that cannot
/// be removed then stays beside it, with an error record. Where hard links are missing too, it
/// falls back to `rename_over_placeholder_at`.
[[nodiscard]] std::error_code rename_file_into_place_at(const place_in& from, const place_in& to);

/// The fallback of `rename_file_into_place_at` for file systems without the atomic rename, exposed
/// so that it can be tried on those that have it.
[[nodiscard]] std::error_code link_into_place_at(const place_in& from, const place_in& to);

}  // namespace HVS
