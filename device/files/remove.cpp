// The removal of the file commands: each named entry, reached through its folder as it was
// opened, never through a link.

#include <boost/filesystem/operations.hpp>

#include "core/Log.h"
#include "device/files/file_operations.h"
#include "device/files/tree_removal.h"
#include "device/paths/entry_paths.h"
#include "device/shares/share_check.h"
#include "device/shares/shared_folder.h"

namespace fs = boost::filesystem;

namespace HVS {
namespace {

// A link is an entry of its own here, dangling or not: it is removed, never what it leads to.
bool is_there(const fs::path& entry) { return fs::exists(fs::symlink_status(entry)); }

// The entry's folder is opened once, and checked again where it really opened; the removal then
// works from that folder down and never through a link, so a folder swapped for a link after the
// share test carries it nowhere else.
bool remove_entry(const fs::path& entry, share_check& shares) {
    std::error_code failure;
    const unique_fd folder = open_parent_in_share(entry.string(), shares, failure);
    if (!folder.valid()) return false;
    failure = remove_entry_at(folder.get(), entry_name(entry.string()));
    if (failure) LOG(error) << "Cannot remove " << entry << ": " << failure.message();
    return !failure;
}

}  // namespace

int delete_files(const std::list<std::string>& names, const std::string& folder) {
    if (holds_nul(folder)) return -1;
    share_check shares;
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
        if (!remove_entry(*entry, shares)) {
            LOG(error) << "Error deleting file";
            all_removed = false;
        }
    }
    return all_removed ? 1 : 0;
}

}  // namespace HVS
