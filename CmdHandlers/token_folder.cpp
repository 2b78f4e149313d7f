#include "CmdHandlers/token_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <cerrno>

#include "CmdHandlers/token_leftovers.h"
#include "core/Log.h"
#include "core/device_paths.h"

namespace {

// A token file holds its token in plain text: a folder that someone else controls could hand us
// their files as sessions or read ours.
const char* refusal(const struct stat& folder) {
    if (folder.st_uid != geteuid()) return "it belongs to another user";
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "others may write it";
    return nullptr;
}

HVS::unique_fd open_folder(const boost::filesystem::path& path) {
    return HVS::unique_fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

}  // namespace

boost::filesystem::path token_folder() { return device_path(fixed_path::token_folder); }

std::optional<token_folder_lock> token_folder_lock::acquire() {
    const auto path = token_folder();
    HVS::unique_fd folder = open_folder(path);
    if (!folder.valid()) {
        if (errno == ELOOP) {
            LOG(error) << "Token folder refused: it is a link " << path;
        } else {
            LOG(error) << "Cannot find directory with timestamps";
        }
        return std::nullopt;
    }
    struct stat status {};
    if (fstat(folder.get(), &status) != 0) {
        LOG(error) << "Cannot find directory with timestamps";
        return std::nullopt;
    }
    if (const char* reason = refusal(status)) {
        LOG(error) << "Token folder refused: " << reason << " " << path;
        return std::nullopt;
    }
    while (flock(folder.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            LOG(error) << "Cannot lock the token folder " << path;
            return std::nullopt;
        }
    }
    remove_unfinished_sessions(folder.get());
    return token_folder_lock(std::move(folder));
}

void create_token_folder() {
    const auto path = token_folder();
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return;
    throw boost::filesystem::filesystem_error(
        "Cannot create the token folder", path,
        boost::system::error_code(errno, boost::system::system_category()));
}
