#include <boost/filesystem/operations.hpp>

#include "core/Log.h"
#include "device/entry_paths.h"
#include "device/file_operations.h"
#include "device/new_folder.h"
#include "device/share_test.h"
#include "device/shared_folder.h"

namespace fs = boost::filesystem;

namespace HVS {

bool create_directory(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    share_test shares;
    if (holds_nul(path) || !shares.holds(parent.string())) {
        LOG(error) << "Cannot make dir - destionation path " << parent
                   << " has no read permissions";
        return false;
    }
    // Made in the folder as it was opened and found in a share, so that a folder on the way
    // swapped for a link since the test above cannot carry the new folder out of the shares.
    const folder_and_name place = split_entry(path);
    std::error_code opening;
    const unique_fd folder = open_shared_folder(place.folder, shares, opening);
    if (opening == std::errc::permission_denied) return false;
    boost::system::error_code failure(opening.value(), boost::system::generic_category());
    const bool made = folder.valid() && create_new_folder_at(folder.get(), place.name, failure);
    if (failure) throw fs::filesystem_error("Cannot make folder", path, failure);
    return made;
}

}  // namespace HVS
