#include "device/rename_no_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "device/entry_paths.h"
#include "device/new_file.h"

namespace HVS {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

#ifndef RENAME_NOREPLACE
constexpr unsigned RENAME_NOREPLACE = 1;
#endif

// glibc gained a wrapper only in 2.28 and uClibc has none, so the system call is made directly.
int rename_atomically_no_replace(const char* from, const char* to) {
#ifdef SYS_renameat2
    return static_cast<int>(
        ::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
#else
    errno = ENOSYS;
    return -1;
#endif
}

bool lacks_atomic_rename(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

std::error_code make_placeholder(const struct stat& kind, const boost::filesystem::path& to) {
    if (S_ISDIR(kind.st_mode))
        return ::mkdir(to.c_str(), 0700) == 0 ? std::error_code() : last_error();
    std::error_code failure;
    unique_fd placeholder = create_new_file(to, 0600, failure);
    if (failure) return failure;
    return placeholder.close() == 0 ? std::error_code() : last_error();
}

}  // namespace

std::error_code rename_over_placeholder(const boost::filesystem::path& from,
                                        const boost::filesystem::path& to) {
    struct stat kind;
    if (::lstat(from.c_str(), &kind) != 0) return last_error();
    if (const std::error_code failure = make_placeholder(kind, to)) return failure;
    if (::rename(from.c_str(), to.c_str()) == 0) return {};
    const std::error_code failure = last_error();
    // The placeholder is ours and still empty: the rename that failed did not touch it.
    ::remove(to.c_str());
    return failure;
}

std::error_code rename_no_replace(const boost::filesystem::path& from,
                                  const boost::filesystem::path& to) {
    if (holds_nul(from.native()) || holds_nul(to.native()))
        return std::make_error_code(std::errc::invalid_argument);
    if (rename_atomically_no_replace(from.c_str(), to.c_str()) == 0) return {};
    if (!lacks_atomic_rename(errno)) return last_error();
    return rename_over_placeholder(from, to);
}

}  // namespace HVS
