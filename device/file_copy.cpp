#include "device/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>

#include "core/Log.h"
#include "device/new_file.h"
#include "device/shared_folder.h"

namespace HVS {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

constexpr std::size_t kernel_chunk = std::size_t{1} << 30;
// Small enough to stay in the processor's cache between the read and the write.
constexpr std::size_t buffer_size = std::size_t{128} << 10;
constexpr std::size_t page_alignment = 4096;

// Lets the kernel copy without a trip through user space. Returns false, having copied nothing,
// when it cannot do so between these two files (another file system, an old kernel, FUSE).
bool copy_in_kernel(int from, int to, std::error_code& failure) {
#ifdef SYS_copy_file_range
    // Only a refusal before any byte moved leaves the copy to the buffer; an interrupted call
    // moved nothing, so the call after it is still the first.
    bool copied_some = false;
    for (;;) {
        const long copied =
            ::syscall(SYS_copy_file_range, from, nullptr, to, nullptr, kernel_chunk, 0u);
        if (copied > 0) {
            copied_some = true;
            continue;
        }
        if (copied == 0) return true;
        if (errno == EINTR) continue;
        const int error = errno;
        if (!copied_some && (error == EXDEV || error == ENOSYS || error == EINVAL ||
                             error == EOPNOTSUPP || error == EBADF)) {
            return false;
        }
        failure = {error, std::generic_category()};
        return true;
    }
#else
    (void)from, (void)to, (void)failure;
    return false;
#endif
}

std::error_code write_all(int to, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(to, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return last_error();
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

struct buffer_release {
    void operator()(char* buffer) const { std::free(buffer); }
};

std::error_code copy_through_buffer(int from, int to) {
    // The kernel copies to and from a page-aligned buffer markedly faster.
    void* memory = nullptr;
    if (::posix_memalign(&memory, page_alignment, buffer_size) != 0) {
        return std::make_error_code(std::errc::not_enough_memory);
    }
    const std::unique_ptr<char, buffer_release> buffer(static_cast<char*>(memory));
    for (;;) {
        const ssize_t got = ::read(from, buffer.get(), buffer_size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return last_error();
        if (got == 0) return {};
        if (const std::error_code failure =
                write_all(to, buffer.get(), static_cast<std::size_t>(got))) {
            return failure;
        }
    }
}

std::error_code copy_content(int from, int to) {
    ::posix_fadvise(from, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::error_code failure;
    if (copy_in_kernel(from, to, failure)) return failure;
    return copy_through_buffer(from, to);
}

// Opens the source for reading only when it is a regular file: opening a pipe could block for
// ever and opening a device can act on it. O_NONBLOCK covers a swap between the look and the open.
unique_fd open_regular_file(const boost::filesystem::path& source, struct stat& status,
                            std::error_code& failure) {
    if (::stat(source.c_str(), &status) != 0) {
        failure = last_error();
        return {};
    }
    if (!S_ISREG(status.st_mode)) {
        failure = std::make_error_code(std::errc::not_supported);
        return {};
    }
    unique_fd fd(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid() || ::fstat(fd.get(), &status) != 0) {
        failure = last_error();
        return {};
    }
    if (!S_ISREG(status.st_mode)) failure = std::make_error_code(std::errc::not_supported);
    return fd;
}

// A copy keeps its source's permission bits but is never writable by group or others: the
// daemon's umask of 0 takes nothing away.
mode_t copy_mode(mode_t source_mode) { return source_mode & 0777 & ~(S_IWGRP | S_IWOTH); }

new_file create_target(const boost::filesystem::path& target, target_name naming, mode_t mode,
                       share_check* shares, std::error_code& failure) {
    const bool first_free = naming == target_name::first_free;
    if (shares) return create_file_in_share(target, first_free, mode, *shares, failure);
    if (first_free) return create_file_at_free_name(target, mode, failure);
    new_file made{target, {}, {}};
    made.fd = create_new_file(target, mode, failure);
    return made;
}

std::error_code fill(int from, new_file& target, durability durable) {
    std::error_code failure = copy_content(from, target.fd.get());
    if (!failure && durable == durability::on_disk && ::fsync(target.fd.get()) != 0)
        failure = last_error();
    const std::error_code closed = target.fd.close() == 0 ? std::error_code() : last_error();
    return failure ? failure : closed;
}

}  // namespace

std::error_code flush_folder(const boost::filesystem::path& folder) {
    unique_fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid() || ::fsync(fd.get()) != 0) return last_error();
    return fd.close() == 0 ? std::error_code() : last_error();
}

file_copy_result copy_regular_file(const boost::filesystem::path& source,
                                   const boost::filesystem::path& target, target_name naming,
                                   durability durable, share_check* shares) {
    file_copy_result result{{}, target};
    struct stat status;
    const unique_fd from = open_regular_file(source, status, result.failure);
    if (result.failure) return result;
    if (shares) {
        const std::optional<std::string> place = opened_place(from.get());
        if (!place || !shares->holds_real_place(*place)) {
            LOG(error) << "The file " << source << " opened outside the shares; it is not copied";
            result.failure = std::make_error_code(std::errc::permission_denied);
            return result;
        }
    }
    new_file made =
        create_target(target, naming, copy_mode(status.st_mode), shares, result.failure);
    result.target = made.path;
    if (result.failure) return result;
    result.failure = fill(from.get(), made, durable);
    // The file is ours, made exclusively a moment ago: half a copy must not pass for the file.
    if (result.failure && made.folder.valid()) {
        ::unlinkat(made.folder.get(), made.path.filename().c_str(), 0);
    } else if (result.failure) {
        ::unlink(made.path.c_str());
    }
    return result;
}

}  // namespace HVS
