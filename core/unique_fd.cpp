// The owned file descriptor, kept above the standard streams and closed on exec.

#include "core/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace HVS {
namespace {

// A descriptor below 3 moves up, so that handing it to a child as a standard stream cannot
// overwrite another one that we hand over.
unique_fd above_standard_streams(int fd) {
    if (fd < 0 || fd > 2) return unique_fd(fd);
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int error = errno;
    ::close(fd);
    errno = error;
    return unique_fd(moved);
}

}  // namespace

unique_fd& unique_fd::operator=(unique_fd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
}

void unique_fd::reset(int fd) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

int unique_fd::close() noexcept { return fd_ >= 0 ? ::close(release()) : 0; }

unique_fd unique_fd::open_read(const char* path) {
    return above_standard_streams(::open(path, O_RDONLY | O_CLOEXEC));
}

std::pair<unique_fd, unique_fd> unique_fd::pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return {};
    unique_fd reader = above_standard_streams(ends[0]);
    unique_fd writer = above_standard_streams(ends[1]);
    if (!reader.valid() || !writer.valid()) return {};
    return {std::move(reader), std::move(writer)};
}

}  // namespace HVS
