// The one way the agent renames an entry: never onto something that is there, with a fallback
// for file systems that lack the atomic rename.

#include "device/files/rename_no_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/Log.h"
#include "core/unique_fd.h"
#include "device/files/placeholder_claims.h"
#include "device/paths/entry_paths.h"

namespace HVS {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

#ifndef RENAME_NOREPLACE
constexpr unsigned RENAME_NOREPLACE = 1;
#endif

// glibc gained a wrapper only in 2.28 and uClibc has none, so the system call is made directly.
int rename_atomically_no_replace(const place_in& from, const place_in& to) {
#ifdef SYS_renameat2
    return static_cast<int>(
        ::syscall(SYS_renameat2, from.folder, from.name, to.folder, to.name, RENAME_NOREPLACE));
#else
    errno = ENOSYS;
    return -1;
#endif
}

bool lacks_atomic_rename(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// The placeholder is ours and empty, and must not stay under the name when the rename over it
// does not happen: an empty entry there would stand for the one that was to come.
std::error_code remove_placeholder(const struct stat& kind, const place_in& to) {
    if (::unlinkat(to.folder, to.name, S_ISDIR(kind.st_mode) ? AT_REMOVEDIR : 0) == 0 ||
        errno == ENOENT)
        return {};
    const std::error_code failure = last_error();
    LOG(error) << "Cannot remove the empty placeholder " << to.name << ": " << failure.message()
               << "; it is left under that name";
    return failure;
}

// O_EXCL with O_CREAT refuses anything there, a symbolic link too, dangling or not. `left` tells
// whether a placeholder stands when this fails.
std::error_code make_placeholder(const struct stat& kind, const place_in& to, bool& left) {
    left = false;
    if (S_ISDIR(kind.st_mode))
        return ::mkdirat(to.folder, to.name, 0700) == 0 ? std::error_code() : last_error();
    unique_fd placeholder(
        ::openat(to.folder, to.name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
    if (!placeholder.valid()) return last_error();
    if (placeholder.close() == 0) return {};
    const std::error_code failure = last_error();
    left = static_cast<bool>(remove_placeholder(kind, to));
    return failure;
}

// The folder that `to` names its entry in, as the *at calls resolve it.
std::error_code folder_status(const place_in& to, struct stat& status) {
    const std::string name = to.name;
    const std::size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : name.substr(0, slash);
    return ::fstatat(to.folder, folder.c_str(), &status, 0) == 0 ? std::error_code() : last_error();
}

bool lacks_hard_links(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

}  // namespace

std::error_code rename_over_placeholder_at(const place_in& from, const place_in& to) {
    struct stat kind, target_folder;
    if (::fstatat(from.folder, from.name, &kind, AT_SYMLINK_NOFOLLOW) != 0) return last_error();
    if (const std::error_code failure = folder_status(to, target_folder)) return failure;
    // Between volumes the rename can only fail: no placeholder is made for it to leave behind.
    if (kind.st_dev != target_folder.st_dev)
        return std::make_error_code(std::errc::cross_device_link);
    // Claimed first, so that a placeholder left by a kill before the rename is known for one.
    std::error_code failure;
    const std::string claim =
        is_plain_name(to.name) ? claim_placeholder(to.folder, to.name, kind.st_ino, failure) : "";
    if (failure) return failure;
    bool placeholder_left = false;
    failure = make_placeholder(kind, to, placeholder_left);
    if (!failure && ::renameat(from.folder, from.name, to.folder, to.name) != 0) {
        failure = last_error();
        // The placeholder is ours and still empty: the rename that failed did not touch it.
        placeholder_left = static_cast<bool>(remove_placeholder(kind, to));
    }
    // A placeholder that could not be removed keeps its claim, for a later operation to remove
    // it once this process is gone.
    if (!claim.empty() && !placeholder_left) drop_claim(to.folder, claim);
    return failure;
}

std::error_code rename_no_replace_at(const place_in& from, const place_in& to) {
    if (rename_atomically_no_replace(from, to) == 0) return {};
    if (!lacks_atomic_rename(errno)) return last_error();
    return rename_over_placeholder_at(from, to);
}

std::error_code rename_file_into_place_at(const place_in& from, const place_in& to) {
    if (rename_atomically_no_replace(from, to) == 0) return {};
    if (!lacks_atomic_rename(errno)) return last_error();
    return link_into_place_at(from, to);
}

std::error_code link_into_place_at(const place_in& from, const place_in& to) {
    // A hard link is made only where no entry is, and gives the whole file its name at once.
    if (::linkat(from.folder, from.name, to.folder, to.name, 0) != 0) {
        if (!lacks_hard_links(errno)) return last_error();
        return rename_over_placeholder_at(from, to);
    }
    if (::unlinkat(from.folder, from.name, 0) != 0) {
        LOG(error) << "Cannot remove the name " << from.name << " beside " << to.name << ": "
                   << last_error().message() << "; it is left there";
    }
    return {};
}

}  // namespace HVS
