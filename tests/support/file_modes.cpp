/*
 * Keeps the mask that umask(0) hands back and restores it on destruction, and reads permission
 * bits through lstat.
 */
#include "tests/support/file_modes.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

daemon_umask::daemon_umask() : old_(umask(0)) {}

daemon_umask::~daemon_umask() { umask(old_); }

mode_t permission_bits(const std::string& path) {
    struct stat facts {};
    if (lstat(path.c_str(), &facts) != 0)
        throw std::system_error(errno, std::generic_category(), path);
    return facts.st_mode & 07777;
}
