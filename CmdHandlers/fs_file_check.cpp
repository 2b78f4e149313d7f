// The "fs" file check: whether a file lies on a USB volume, and its size.

#include <qvagent/Transaction.h>

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "CmdHandlers/command_arguments.h"
#include "CmdHandlers/fs_operations.h"
#include "core/Log.h"
#include "device/lexical_paths.h"
#include "device/reached_path.h"
#include "device/volumes.h"

namespace fs_operations {
namespace {

std::string collapse_double_slashes(std::string path) {
    for (auto found = path.find("//"); found != std::string::npos;
         found = path.find("//", found + 1)) {
        path.replace(found, 2, "/");
    }
    return path;
}

// The check must tell nothing of the router's own files: only where the path really leads,
// links followed, counts.
bool lies_on_usb_volume(const std::string& path) {
    const auto reached = HVS::reached_path(path);
    std::vector<HVS::USBVolume> volumes;
    if (!reached || !HVS::get_usb_volumes(volumes)) return false;
    for (const auto& volume : volumes) {
        const auto mount = HVS::reached_path(volume.fs_path);
        if (mount && HVS::share_folder_holds(*mount, *reached)) return true;
    }
    return false;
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

    boost::system::error_code failure;
    const auto status = boost::filesystem::status(path, failure);
    if (status.type() == boost::filesystem::status_error) {
        return cannot_stat(path, failure.value(), pending);
    }
    if (!boost::filesystem::exists(status) || !lies_on_usb_volume(path)) {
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
