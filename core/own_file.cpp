#include "core/own_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Whom the agent trusts with a folder on the way: itself and root, who could do anything anyway.
bool is_trusted_owner(uid_t owner) { return owner == 0 || owner == geteuid(); }

// True when someone other than the agent and root may add, remove or rename entries in a folder.
bool others_may_write(const struct stat& folder) {
    return !is_trusted_owner(folder.st_uid) || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

struct step {
    int fd;
    struct stat facts;
};

// Opens the folder `name` of the opened folder `parent` without following a link, making it with
// mode 0755, which no umask widens, when it is missing. Throws refused_folder for a link, or for a
// folder of another user that others could have put there.
step open_element(const step& parent, const std::string& name) {
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(parent.fd, name.c_str(), flags);
    if (fd == -1 && errno == ENOENT && mkdirat(parent.fd, name.c_str(), 0755) == -1 &&
        errno != EEXIST) {
        throw std::runtime_error("cannot make the folder " + name + ": " + std::strerror(errno));
    }
    if (fd == -1) fd = openat(parent.fd, name.c_str(), flags);
    if (fd == -1) {
        const int error = errno;
        // A link under the name fails as "not a folder" or as a loop; the reason told says which.
        struct stat entry {};
        if (fstatat(parent.fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(entry.st_mode)) {
            throw refused_folder("a symbolic link stands under the name " + name);
        }
        throw std::runtime_error(name + ": " + std::strerror(error));
    }
    step opened{fd, {}};
    if (fstat(fd, &opened.facts) == -1) refuse(fd, std::strerror(errno));
    if (!is_trusted_owner(opened.facts.st_uid) && others_may_write(parent.facts)) {
        (void)close(fd);  // only read
        throw refused_folder("the folder " + name +
                             " belongs to another user, in a folder that others may write in");
    }
    return opened;
}

}  // namespace

int open_own_folder(const std::string& path) {
    // Each element is reached from the one before it, from "/" (or the working folder), so that
    // no link anywhere on the way is followed.
    if (path.empty()) throw std::runtime_error(std::strerror(ENOENT));
    const bool absolute = path.front() == '/';
    step folder{open(absolute ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), {}};
    if (folder.fd == -1) throw std::runtime_error(std::strerror(errno));
    if (fstat(folder.fd, &folder.facts) == -1) refuse(folder.fd, std::strerror(errno));
    for (std::size_t begin = 0; begin < path.size();) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string name = path.substr(begin, end - begin);
        begin = end + 1;
        if (name.empty() || name == ".") continue;
        step next{};
        try {
            next = open_element(folder, name);
        } catch (...) {
            (void)close(folder.fd);
            throw;
        }
        (void)close(folder.fd);  // only read
        folder = next;
    }
    if ((folder.facts.st_mode & S_IWOTH) != 0 && (folder.facts.st_mode & S_ISVTX) == 0) {
        (void)close(folder.fd);
        throw refused_folder("everyone may write in the folder and it lacks the sticky bit");
    }
    return folder.fd;
}
