#pragma once
// The modes of what the agent creates, and the one way it makes a folder. The daemon runs with a
// umask of 0, so the modes asked for here are the modes a volume that keeps modes gets: its
// files and folders are writable by their owner alone.
//
// Every folder is made in its parent as that was opened and found in a share, by one plain name:
// a folder on the way swapped for a link after the caller's share test cannot put it outside the
// shares. Failures are `std::error_code`s: `permission_denied` for a place that lies in no share
// or a parent that opened outside the shares (with an error record), `invalid_argument` for a
// name that is no plain name, else the system's error.

#include <sys/types.h>

#include <boost/filesystem/path.hpp>
#include <string>
#include <system_error>

#include "device/shares/share_check.h"

namespace HVS {

constexpr mode_t new_file_mode = 0644;
constexpr mode_t new_folder_mode = 0755;

/// Makes the folder `name` (one plain name) in the open folder `folder` (see
/// `open_shared_folder`) with `new_folder_mode`, narrowed by the umask. True when made; false
/// with `failure` clear when a folder is there already; false with `failure` set for every other
/// reason, an entry of another kind under the name included.
bool create_new_folder_at(int folder, const std::string& name, std::error_code& failure);

/// Makes the folder `path` as `create_new_folder_at` does, in the folder of `path` as it was
/// opened and found in a share (`open_parent_in_share`).
bool create_new_folder_in_share(const boost::filesystem::path& path, share_check& shares,
                                std::error_code& failure);

/// Creates every missing folder along `path`, in order, each only when `shares` holds it, and
/// each as `create_new_folder_in_share` does; anything already there counts as present. Gives
/// nothing when every folder is there now; else the folder at which it stopped, with nothing more
/// created, and `failure` set.
boost::filesystem::path create_missing_folders_in_share(const boost::filesystem::path& path,
                                                        share_check& shares,
                                                        std::error_code& failure);

/// Makes the folder `wanted`, or its first free variant (" (N)" after it), in the open folder
/// `folder`, the folder of `wanted` as it was opened and found in a share, where the free name is
/// looked for too (`free_path_in`): a parent swapped for a link meanwhile neither puts the folder
/// outside nor tells by its name what lies there. Each name tried must be held by `shares`; one
/// taken by a concurrent creator since it was chosen is passed over for the next. Gives the
/// folder made, or with `failure` set the name at which it stopped. A failure to examine a name
/// throws as `free_path_in` does.
boost::filesystem::path create_folder_at_free_name(int folder,
                                                   const boost::filesystem::path& wanted,
                                                   share_check& shares, std::error_code& failure);

}  // namespace HVS
