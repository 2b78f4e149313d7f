#include "CmdHandlers/token_folder.h"

#include <sys/file.h>

#include <boost/filesystem/operations.hpp>
#include <cerrno>

#include "CmdHandlers/token_leftovers.h"
#include "core/Log.h"
#include "core/device_paths.h"
#include "device/files/private_folder.h"

boost::filesystem::path token_folder() { return device_path(fixed_path::token_folder); }

// A token file holds its token in plain text: a folder that someone else controls could hand us
// their files as sessions or read ours.
std::optional<token_folder_lock> token_folder_lock::acquire() {
    const auto path = token_folder();
    HVS::private_folder folder = HVS::open_private_folder(path);
    if (folder.refusal) {
        LOG(error) << "Token folder refused: " << folder.refusal << " " << path;
        return std::nullopt;
    }
    if (!folder.fd.valid()) {
        LOG(error) << "Cannot find directory with timestamps";
        return std::nullopt;
    }
    while (flock(folder.fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            LOG(error) << "Cannot lock the token folder " << path;
            return std::nullopt;
        }
    }
    remove_unfinished_sessions(folder.fd.get());
    return token_folder_lock(std::move(folder.fd));
}

void create_token_folder() {
    const auto path = token_folder();
    if (const std::error_code failure = HVS::make_private_folder(path)) {
        throw boost::filesystem::filesystem_error(
            "Cannot create the token folder", path,
            boost::system::error_code(failure.value(), boost::system::system_category()));
    }
}
