// The folder command's new folder, made in its parent as that was opened and found in a share.

#include <boost/filesystem/operations.hpp>

#include "core/Log.h"
#include "device/files/file_operations.h"
#include "device/files/new_folder.h"
#include "device/paths/entry_paths.h"
#include "device/shares/share_check.h"

namespace fs = boost::filesystem;

namespace HVS {

bool create_directory(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    share_check shares;
    if (holds_nul(path) || !shares.holds(parent.string())) {
        LOG(error) << "Cannot make dir - destionation path " << parent
                   << " has no read permissions";
        return false;
    }
    // Made in the folder as it was opened and found in a share, so that a folder on the way
    // swapped for a link since the test above cannot carry the new folder out of the shares. A
    // path that ends in no plain name names a folder that is there.
    std::error_code failure;
    const bool made = create_new_folder_in_share(path, shares, failure);
    if (failure && failure != std::errc::permission_denied &&
        failure != std::errc::invalid_argument) {
        throw fs::filesystem_error(
            "Cannot make folder", path,
            boost::system::error_code(failure.value(), boost::system::system_category()));
    }
    return made;
}

}  // namespace HVS
