#include "core/own_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void refuse(int fd, const char* why) {
    (void)close(fd);  // nothing was written through it
    throw std::runtime_error(why);
}

}  // namespace

bool is_own_plain_file(const struct stat& facts) {
    return S_ISREG(facts.st_mode) && facts.st_uid == geteuid() && facts.st_nlink == 1;
}

int open_own_file(const std::string& path) {
    // Without O_NONBLOCK a pipe under the name would hold the open until someone reads it.
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd == -1 && errno == ELOOP)
        throw std::runtime_error("a symbolic link stands under the name");
    if (fd == -1) throw std::runtime_error(std::strerror(errno));
    struct stat facts {};
    if (fstat(fd, &facts) == -1) refuse(fd, std::strerror(errno));
    if (!S_ISREG(facts.st_mode)) refuse(fd, "something other than a file stands under the name");
    if (!is_own_plain_file(facts)) {
        refuse(fd, "the file under the name is another user's or has a second name");
    }
    if ((facts.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
        fchmod(fd, facts.st_mode & 07777 & ~(S_IWGRP | S_IWOTH)) == -1) {
        refuse(fd, std::strerror(errno));
    }
    return fd;
}

namespace {

// Makes each missing folder of `path` in turn with mode 0755, which no umask widens, so that the
// agent never makes a folder that others may write in.
void make_missing_folders(const std::string& path) {
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string folder = path.substr(0, end);
        if (!folder.empty()) (void)mkdir(folder.c_str(), 0755);  // the open below tells what failed
        if (end == std::string::npos) return;
    }
}

}  // namespace

int open_own_folder(const std::string& named) {
    // A final "/" would have the system follow a link under the name after all.
    std::string path = named;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = open(path.c_str(), flags);
    if (fd == -1 && errno == ENOENT) {
        make_missing_folders(path);
        fd = open(path.c_str(), flags);
    }
    if (fd == -1) {
        const int error = errno;
        // A link under the name fails as "not a folder"; the reason told says which it is.
        struct stat entry {};
        if (error == ENOTDIR && lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode))
            throw std::runtime_error("a symbolic link stands under the folder's name");
        throw std::runtime_error(std::strerror(error));
    }
    struct stat facts {};
    if (fstat(fd, &facts) == -1) refuse(fd, std::strerror(errno));
    if ((facts.st_mode & S_IWOTH) != 0 && (facts.st_mode & S_ISVTX) == 0) {
        refuse(fd, "everyone may write in the folder and it lacks the sticky bit");
    }
    return fd;
}
