// The "fs" file check: whether a file lies in a share, and its size.

#include <qvagent/Transaction.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "CmdHandlers/command_arguments.h"
#include "CmdHandlers/fs_operations.h"
#include "core/Log.h"
#include "device/entry_paths.h"
#include "device/permissions.h"
#include "device/shared_folder.h"

namespace fs_operations {
namespace {

std::string collapse_double_slashes(std::string path) {
    for (auto found = path.find("//"); found != std::string::npos;
         found = path.find("//", found + 1)) {
        path.replace(found, 2, "/");
    }
    return path;
}

// The check must tell nothing of what lies outside the shares: the router's own files, or a
// volume's folders that no share offers. The share test follows links to where they lead.
bool lies_in_a_share(const std::string& path) { return HVS::shares::has_read_permission("", path); }

int error_told(const std::error_code& failure) {
    return failure == std::errc::permission_denied ? ENOENT : failure.value();
}

// Examines the entry at `path` once: a folder (a share's own too) as it was opened and found in a
// share; anything else relative to its opened and tested folder, not followed, and a link as what
// it really leads to within the shares. So a folder or entry swapped for a link after the share
// test tells nothing of what lies outside. Gives 0 with `status` filled, or the error; ENOENT for
// whatever lies outside the shares.
int examine_in_share(const std::string& path, struct stat& status) {
    HVS::share_check shares;
    std::error_code failure;
    if (const HVS::unique_fd folder = HVS::open_shared_folder(path, shares, failure);
        folder.valid()) {
        return ::fstat(folder.get(), &status) == 0 ? 0 : errno;
    }
    const HVS::folder_and_name entry = HVS::split_entry(path);
    if (failure != std::errc::not_a_directory || !HVS::is_plain_name(entry.name)) {
        return error_told(failure);
    }
    const HVS::unique_fd folder = HVS::open_shared_folder(entry.folder, shares, failure);
    if (!folder.valid()) return error_told(failure);
    return HVS::examine_shared_entry(folder.get(), entry.name.c_str(), shares, status);
}

void cannot_stat(const std::string& path, int error_number, std::string& pending) {
    pending = "Cannot stat file " + std::to_string(error_number);
    LOG(error) << "fscmd: cannot stat file" << path;
}

}  // namespace

void validate_file(Transaction& transaction, const command_arguments& arguments,
                   std::string& pending) {
    LOG(debug) << "fscmd: file validate operation";
    transaction.setBodyType("jobstat");
    transaction.setMethod("sendstat");
    const auto received = arguments.argument(1);
    if (!received) {
        pending = "Cannot get filepath from request";
        LOG(error) << "fscmd: cannot get filepath from request";
        return;
    }
    LOG(debug) << "Initial file name : " << *received;
    const std::string path = trimmed(collapse_double_slashes(*received));
    LOG(debug) << path << " : " << path.size();

    // Outside the shares not even the reason why a path cannot be examined is told.
    struct stat status {};
    const int failure = lies_in_a_share(path) ? examine_in_share(path, status) : ENOENT;
    if (failure == ENOENT || failure == ENOTDIR) {
        pending = "Cannot find file!";
        LOG(error) << "No file found " << path;
        return;
    }
    if (failure != 0) return cannot_stat(path, failure, pending);
    if (!S_ISREG(status.st_mode)) return cannot_stat(path, EPERM, pending);
    if (status.st_size != 0) {
        transaction.addResponseParam(std::to_string(static_cast<std::uint64_t>(status.st_size)));
        return;
    }
    cannot_stat(path, errno, pending);
}

}  // namespace fs_operations
