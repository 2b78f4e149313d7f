// The rename of the file commands: one entry to a new plain name in its own folder.

#include <boost/filesystem/operations.hpp>

#include "core/Log.h"
#include "device/files/file_operations.h"
#include "device/files/rename_no_replace.h"
#include "device/files/temporary_names.h"
#include "device/paths/entry_paths.h"
#include "device/shares/share_check.h"
#include "device/shares/shared_folder.h"

namespace fs = boost::filesystem;

namespace HVS {

bool rename_file(const std::string& old_path, const std::string& new_name) {
    share_check shares;
    if (!shares.holds(old_path)) {
        LOG(error) << "Cannot rename file - old path " << old_path << " has no read permissions";
        return false;
    }
    // A name with a "/" or a ".." would carry the entry to another folder, maybe another share.
    if (!is_plain_name(new_name)) {
        LOG(error) << "Cannot rename file - new name is not the name of one entry";
        return false;
    }
    if (shares.holds_a_share_folder(old_path)) {
        LOG(error) << "Cannot rename file - old path " << old_path
                   << " is or holds a share's folder";
        return false;
    }
    // The rename works in the folder as it was opened and found in a share, so that a folder on
    // the way swapped for a link since the tests below cannot carry it out of the shares. What a
    // rename killed on the way left there goes first, also when this one then finds nothing to do.
    std::error_code failure;
    const unique_fd folder = open_parent_in_share(old_path, shares, failure);
    if (folder.valid()) remove_stale_temporaries(folder.get(), parent_of(old_path));
    if (!fs::exists(old_path)) {
        LOG(error) << "old path doesn't exist";
        return false;
    }
    const fs::path new_path = join(fs::path(old_path).parent_path(), new_name);
    const fs::path new_folder = new_path.parent_path();
    LOG(debug) << "newPath : " << new_path << " parent path is " << new_folder;
    if (!shares.holds(new_folder.string())) {
        LOG(error) << "Cannot rename file - new path " << new_folder << " has no read permissions";
        return false;
    }
    if (!folder.valid()) return false;
    if (fs::exists(fs::symlink_status(new_path))) {
        LOG(debug) << "new path exists!";
        return false;
    }
    // Something may take the new name after the look above; the rename then fails, never replaces.
    const std::string old_name = entry_name(old_path);
    return !rename_no_replace_at(place_in{folder.get(), old_name.c_str()},
                                 place_in{folder.get(), new_name.c_str()});
}

}  // namespace HVS
