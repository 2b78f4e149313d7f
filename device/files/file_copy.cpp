// Copying one file's content into a new file beside its target, named only once whole.

#include "device/files/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "core/Log.h"
#include "device/files/free_names.h"
#include "device/files/new_file.h"
#include "device/paths/entry_paths.h"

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

// A copy keeps its source's permission bits but is never writable by group or others: the
// daemon's umask of 0 takes nothing away.
mode_t copy_mode(mode_t source_mode) { return source_mode & 0777 & ~(S_IWGRP | S_IWOTH); }

bool is_taken_in(int folder, const std::string& name) {
    struct stat status;
    return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

std::error_code fill(int from, unique_fd& to, durability durable) {
    std::error_code failure = copy_content(from, to.get());
    if (!failure && durable == durability::on_disk && ::fsync(to.get()) != 0)
        failure = last_error();
    const std::error_code closed = to.close() == 0 ? std::error_code() : last_error();
    return failure ? failure : closed;
}

void remove_temporary(int into, const std::string& temporary,
                      const boost::filesystem::path& target) {
    if (::unlinkat(into, temporary.c_str(), 0) == 0 || errno == ENOENT) return;
    LOG(error) << "Cannot remove the unfinished copy " << temporary << " beside " << target << ": "
               << last_error().message() << "; it is left there";
}

}  // namespace

file_copy_result copy_open_file(int from, mode_t source_mode, int into,
                                const boost::filesystem::path& target, target_name naming,
                                durability durable) {
    file_copy_result result{{}, target};
    if (is_taken_in(into, entry_name(target.string()))) {
        if (naming == target_name::exact) {
            result.failure = std::make_error_code(std::errc::file_exists);
            return result;
        }
        result.target = free_path_in(into, target, false);
    }
    temporary_file made = create_temporary_file_at(into, entry_name(result.target.string()),
                                                   copy_mode(source_mode), result.failure);
    if (result.failure) return result;
    result.failure = fill(from, made.fd, durable);
    try {
        if (!result.failure)
            result.failure = name_temporary_file_at(into, made.name, target, result.target,
                                                    naming == target_name::first_free);
    } catch (const boost::filesystem::filesystem_error&) {
        remove_temporary(into, made.name, result.target);
        throw;
    }
    if (result.failure) remove_temporary(into, made.name, result.target);
    return result;
}

}  // namespace HVS
