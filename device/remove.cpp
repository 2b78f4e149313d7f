#include <boost/filesystem/operations.hpp>

#include "core/Log.h"
#include "device/entry_paths.h"
#include "device/file_operations.h"
#include "device/share_test.h"

namespace fs = boost::filesystem;

namespace HVS {
namespace {

// A link is an entry of its own here, dangling or not: it is removed, never what it leads to.
bool is_there(const fs::path& entry) { return fs::exists(fs::symlink_status(entry)); }

bool remove_entry(const fs::path& entry) {
    boost::system::error_code failure;
    if (fs::is_directory(fs::symlink_status(entry))) {
        fs::remove_all(entry, failure);
    } else {
        fs::remove(entry, failure);
    }
    return !failure;
}

}  // namespace

int delete_file(const std::string& name, const std::string& folder) {
    if (holds_nul(folder) || !fs::exists(folder)) return -1;
    const std::optional<fs::path> entry = entry_of(folder, name);
    if (!entry || !is_there(*entry)) return -1;
    return remove_entry(*entry) ? 150 : -1;
}

int delete_files(const std::list<std::string>& names, const std::string& folder) {
    if (holds_nul(folder)) return -1;
    share_test shares;
    if (!shares.holds(folder)) {
        LOG(error) << "Cannot delete file - path " << fs::path(folder)
                   << " has no read permissions";
        return 0;
    }
    if (!fs::exists(folder)) return -1;
    bool all_removed = true;
    for (const std::string& name : names) {
        const std::optional<fs::path> entry = entry_of(folder, name);
        if (entry && !is_there(*entry)) continue;
        if (!entry || !shares.holds(entry->string())) {
            LOG(error) << "Cannot delete file - path " << (entry ? *entry : join(folder, name))
                       << " has no read permissions";
            return 0;
        }
        if (shares.holds_a_share_folder(entry->string())) {
            LOG(error) << "Cannot delete file - path " << *entry << " is or holds a share's folder";
            return 0;
        }
        if (!remove_entry(*entry)) {
            LOG(error) << "Error deleting file";
            all_removed = false;
        }
    }
    return all_removed ? 1 : 0;
}

}  // namespace HVS
