// The one way the agent makes a folder: one plain name in a folder opened and found in a share.

#include "device/files/new_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <boost/filesystem/operations.hpp>
#include <cerrno>

#include "core/Log.h"
#include "device/files/free_names.h"
#include "device/paths/entry_paths.h"
#include "device/shares/shared_folder.h"

namespace fs = boost::filesystem;

namespace HVS {
namespace {

// Folders are made here by one primitive, create_new_folder_at, which works on an open parent and
// reports three outcomes: made, already there (false, no failure), or failed. The path walk relies
// on the second outcome to carry on, while the free-name loop takes it, like file_exists, as a cue
// to try another name. Both ask the share check about a path before making it.
bool is_present(const fs::path& path) {
    // The link itself is looked at, so a dangling link counts as present.
    return fs::symlink_status(path).type() != fs::file_not_found;
}

}  // namespace

bool create_new_folder_at(int folder, const std::string& name, std::error_code& failure) {
    failure.clear();
    if (!is_plain_name(name)) {
        failure = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    if (::mkdirat(folder, name.c_str(), new_folder_mode) == 0) return true;
    // Saved at once, because the fstatat below may overwrite errno.
    const int error = errno;
    struct stat status;
    // Flags of 0 follow links, so a link to a folder passes as a folder; a file under the name
    // keeps EEXIST as the failure.
    if (error == EEXIST && ::fstatat(folder, name.c_str(), &status, 0) == 0 &&
        S_ISDIR(status.st_mode))
        return false;
    failure.assign(error, std::generic_category());
    return false;
}

bool create_new_folder_in_share(const fs::path& path, share_check& shares,
                                std::error_code& failure) {
    const unique_fd folder = open_parent_in_share(path.string(), shares, failure);
    return folder.valid() && create_new_folder_at(folder.get(), entry_name(path.string()), failure);
}

fs::path create_missing_folders_in_share(const fs::path& path, share_check& shares,
                                         std::error_code& failure) {
    failure.clear();
    fs::path aggregate;
    for (const fs::path& element : path) {
        // For "/a/b" this gives "/", "/a", then "/a/b", so parents come before children.
        aggregate /= element;
        LOG(trace) << "path : " << element << ", aggregate path is : " << aggregate;
        if (is_present(aggregate)) {
            LOG(trace) << "this path is present!";
            continue;
        }
        // Only missing folders are tested, so existing ancestors may lie outside the shares.
        if (!shares.holds(aggregate.string())) {
            failure = std::make_error_code(std::errc::permission_denied);
            return aggregate;
        }
        // The result is ignored: false without failure means the folder appeared meanwhile, which
        // serves as well.
        create_new_folder_in_share(aggregate, shares, failure);
        if (failure) return aggregate;
    }
    return {};
}

fs::path create_folder_at_free_name(int folder, const fs::path& wanted, share_check& shares,
                                    std::error_code& failure) {
    for (;;) {
        const fs::path target = free_path_in(folder, wanted, true);
        if (!shares.holds(target.string())) {
            failure = std::make_error_code(std::errc::permission_denied);
            return target;
        }
        if (create_new_folder_at(folder, target.filename().string(), failure)) return target;
        // Taken by a concurrent creator since the name was chosen: the next free one.
        if (failure && failure != std::errc::file_exists) return target;
    }
}

}  // namespace HVS
