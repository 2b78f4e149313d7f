#include "core/pid_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "core/own_file.h"

PidFile::PidFile(const std::string& path) : path(path) {}

PidFile::PidFile(const char* path) : path(path) {}

PidFile::~PidFile() {
    if (fd == -1) return;
    // Nothing is left to report here: the id is on disk and the lock goes with the descriptor.
    (void)lockf(fd, F_ULOCK, 0);
    (void)close(fd);
}

int PidFile::write() {
    fd = open_own_file(path);
    if (lockf(fd, F_TLOCK, 0) == -1) throw std::runtime_error(std::strerror(errno));
    if (ftruncate(fd, 0) == -1) throw std::runtime_error(std::strerror(errno));
    const std::string id = std::to_string(getpid());
    return static_cast<int>(::write(fd, id.data(), id.size()));
}
