// The "fs" file check: whether a file lies in a share, and its size.

#include <qvagent/Transaction.h>

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <cstdint>

#include "CmdHandlers/command_arguments.h"
#include "CmdHandlers/fs_operations.h"
#include "core/Log.h"
#include "device/permissions.h"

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
    boost::system::error_code failure;
    const bool shared = lies_in_a_share(path);
    const auto status = shared ? boost::filesystem::status(path, failure)
                               : boost::filesystem::file_status(boost::filesystem::file_not_found);
    if (status.type() == boost::filesystem::status_error) {
        return cannot_stat(path, failure.value(), pending);
    }
    if (!boost::filesystem::exists(status)) {
        pending = "Cannot find file!";
        LOG(error) << "No file found " << path;
        return;
    }
    const std::uintmax_t size = boost::filesystem::file_size(path, failure);
    if (failure) return cannot_stat(path, failure.value(), pending);
    if (size != 0) {
        transaction.addResponseParam(std::to_string(size));
        return;
    }
    cannot_stat(path, errno, pending);
}

}  // namespace fs_operations
