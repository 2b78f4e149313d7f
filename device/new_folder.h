#pragma once
// The modes of what the agent creates, and the one way it makes a folder. The daemon runs with a
// umask of 0, so the modes asked for here are the modes a volume that keeps modes gets: its
// files and folders are writable by their owner alone.

#include <sys/types.h>

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>
#include <string>

#include "device/share_check.h"

namespace HVS {

constexpr mode_t new_file_mode = 0644;
constexpr mode_t new_folder_mode = 0755;

/// Makes the folder `name` (one plain name) in the open folder `folder` (see
/// `open_shared_folder`) with `new_folder_mode`, narrowed by the umask. True when made; false
/// with `failure` clear when a folder is there already; false with `failure` set for every other
/// reason, an entry of another kind under the name included.
bool create_new_folder_at(int folder, const std::string& name, boost::system::error_code& failure);

/// Makes the folder `path` as `create_new_folder_at` does, in the folder of `path` as it was
/// opened and found in a share (`open_shared_folder`): a folder on the way swapped for a link
/// after the caller's share test cannot put the new folder outside the shares. False, with
/// nothing made, also when the folder opened lies outside the shares; any other failure is
/// thrown as boost::filesystem::filesystem_error.
bool create_new_folder_in_share(const boost::filesystem::path& path, share_check& shares);

}  // namespace HVS
