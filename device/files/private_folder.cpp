// The agent's own folder outside the shares: made for its owner alone, opened only while nobody
// else controls it, and its files reached by their names in it.

#include "device/files/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace HVS {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

const char* refusal(const struct stat& folder) {
    if (folder.st_uid != geteuid()) return "it belongs to another user";
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "others may write it";
    return nullptr;
}

}  // namespace

std::error_code make_private_folder(const boost::filesystem::path& path) {
    // Made by its path: what is there is judged when it is opened, once.
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return {};
    return last_error();
}

private_folder open_private_folder(const boost::filesystem::path& path) {
    private_folder opened;
    unique_fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) {
        opened.failure = last_error();
        // A link fails as "not a folder" where the open asks for one, else as a loop.
        struct stat entry {};
        if ((errno == ENOTDIR || errno == ELOOP) && ::lstat(path.c_str(), &entry) == 0 &&
            S_ISLNK(entry.st_mode)) {
            opened.failure = std::make_error_code(std::errc::too_many_symbolic_link_levels);
            opened.refusal = "it is a link";
        }
        return opened;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        opened.failure = last_error();
    } else if ((opened.refusal = refusal(status))) {
        opened.failure = std::make_error_code(std::errc::permission_denied);
    } else {
        opened.fd = std::move(fd);
    }
    return opened;
}

std::error_code read_private_file(int folder, const std::string& name, std::string& text) {
    const unique_fd file(
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!file.valid()) return last_error();
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got == 0) return {};
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (errno != EINTR) {
            return last_error();
        }
    }
}

}  // namespace HVS
