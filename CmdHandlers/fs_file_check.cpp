// The "fs" file check: whether a file lies in a share, and its size.

#include <qvagent/Transaction.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "CmdHandlers/command_arguments.h"
#include "CmdHandlers/fs_operations.h"
#include "core/Log.h"
#include "device/shares/share_check.h"
#include "device/shares/shared_folder.h"

namespace fs_operations {
namespace {

std::string collapse_double_slashes(std::string path) {
    for (auto found = path.find("//"); found != std::string::npos;
         found = path.find("//", found + 1)) {
        path.replace(found, 2, "/");
    }
    return path;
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

    // The check must tell nothing of what lies outside the shares: the router's own files, or a
    // volume's folders that no share offers, not even why a path there cannot be examined.
    struct stat status {};
    HVS::share_check shares;
    const int failure = shares.holds(path) ? HVS::examine_in_share(path, shares, status) : ENOENT;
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
