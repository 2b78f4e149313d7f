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
    if (facts.st_uid != geteuid() || facts.st_nlink != 1) {
        refuse(fd, "the file under the name is another user's or has a second name");
    }
    if ((facts.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
        fchmod(fd, facts.st_mode & 07777 & ~(S_IWGRP | S_IWOTH)) == -1) {
        refuse(fd, std::strerror(errno));
    }
    return fd;
}
