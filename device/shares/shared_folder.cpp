// Folders and files opened once and checked against the shares, and what is reached through them.

#include "device/shares/shared_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "core/Log.h"
#include "device/paths/entry_paths.h"

namespace HVS {

std::optional<folder_identity> still_there(int fd) {
    struct stat status;
    if (::fstat(fd, &status) != 0 || status.st_nlink == 0) return std::nullopt;
    return folder_identity{status.st_dev, status.st_ino};
}

std::optional<std::string> opened_place(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string place(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.c_str(), place.data(), place.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= place.size() || place.front() != '/')
        return std::nullopt;
    place.resize(static_cast<std::size_t>(length));
    // An entry removed since it was opened lies nowhere (the kernel's name for it is made up).
    if (!still_there(fd)) return std::nullopt;
    return place;
}

unique_fd open_shared_folder(const std::string& folder, share_check& shares,
                             std::error_code& failure) {
    if (holds_nul(folder)) {
        failure = std::make_error_code(std::errc::invalid_argument);
        return {};
    }
    unique_fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) {
        failure = {errno, std::generic_category()};
        return {};
    }
    const std::optional<std::string> place = opened_place(fd.get());
    if (!place || !shares.holds_real_place(*place)) {
        LOG(error) << "The folder " << folder << " opened outside the shares, at "
                   << place.value_or("an unknown place") << "; it is left alone";
        failure = std::make_error_code(std::errc::permission_denied);
        return {};
    }
    failure.clear();
    return fd;
}

unique_fd open_parent_in_share(const std::string& path, share_check& shares,
                               std::error_code& failure) {
    if (!is_plain_name(entry_name(path))) {
        failure = std::make_error_code(std::errc::invalid_argument);
        return {};
    }
    return open_shared_folder(parent_of(path), shares, failure);
}

unique_fd open_shared_file(const unique_fd& reached, share_check& shares, struct stat& status,
                           std::error_code& failure) {
    const auto fail = [&failure](std::error_code why) {
        failure = why;
        return unique_fd();
    };
    if (::fstat(reached.get(), &status) != 0) return fail({errno, std::generic_category()});
    if (!S_ISREG(status.st_mode)) return fail(std::make_error_code(std::errc::not_supported));
    const std::optional<std::string> place = opened_place(reached.get());
    if (!place || !shares.holds_real_place(*place))
        return fail(std::make_error_code(std::errc::permission_denied));
    // Opening the descriptor's own entry reaches the very file examined, whatever its names lead
    // to now.
    const std::string itself = "/proc/self/fd/" + std::to_string(reached.get());
    unique_fd file(::open(itself.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat opened;
    if (!file.valid() || ::fstat(file.get(), &opened) != 0)
        return fail({errno, std::generic_category()});
    if (opened.st_dev != status.st_dev || opened.st_ino != status.st_ino)
        return fail(std::make_error_code(std::errc::not_supported));
    failure.clear();
    status = opened;
    return file;
}

int examine_shared_entry(int folder, const char* name, share_check& shares, struct stat& status) {
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISLNK(status.st_mode)) return 0;
    // O_PATH reads nothing: a pipe or device at the far end is not opened for use.
    const unique_fd target(::openat(folder, name, O_PATH | O_CLOEXEC));
    if (!target.valid()) return errno;
    const std::optional<std::string> place = opened_place(target.get());
    if (!place || !shares.holds_real_place(*place)) return ENOENT;
    return ::fstat(target.get(), &status) == 0 ? 0 : errno;
}

int examine_in_share(const std::string& path, share_check& shares, struct stat& status) {
    // Whatever lies outside is told as missing: not even why it cannot be examined.
    const auto told = [](const std::error_code& failure) {
        return failure == std::errc::permission_denied ? ENOENT : failure.value();
    };
    std::error_code failure;
    if (const unique_fd folder = open_shared_folder(path, shares, failure); folder.valid()) {
        return ::fstat(folder.get(), &status) == 0 ? 0 : errno;
    }
    const std::string name = entry_name(path);
    if (failure != std::errc::not_a_directory || !is_plain_name(name)) return told(failure);
    const unique_fd folder = open_parent_in_share(path, shares, failure);
    if (!folder.valid()) return told(failure);
    return examine_shared_entry(folder.get(), name.c_str(), shares, status);
}

std::optional<unique_fd> open_file_to_send(const std::string& path, share_check& shares,
                                           struct stat& facts, bool& examined) {
    examined = false;
    if (holds_nul(path)) {
        LOG(error) << "<fscmd::execute> cannot examine path: " << path;
        return std::nullopt;
    }
    // A link at the last element is reached as itself, not followed.
    const unique_fd reached(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!reached.valid() && (errno == ENOENT || errno == ENOTDIR)) {
        LOG(error) << "<fscmd::execute> path doesn't exist: " << path;
        return std::nullopt;
    }
    if (!reached.valid() || ::fstat(reached.get(), &facts) != 0) {
        LOG(error) << "<fscmd::execute> cannot examine path: " << path;
        return std::nullopt;
    }
    if (S_ISDIR(facts.st_mode)) return std::nullopt;
    examined = true;
    if (!S_ISREG(facts.st_mode)) {
        LOG(error) << "Cannot upload file - path " << path << " is no regular file";
        return std::nullopt;
    }
    std::error_code failure = std::make_error_code(std::errc::permission_denied);
    unique_fd file;
    if (shares.holds(path)) file = open_shared_file(reached, shares, facts, failure);
    if (failure == std::errc::permission_denied) {
        LOG(error) << "Cannot upload file - path " << path << " has no read permissions";
        return std::nullopt;
    }
    if (failure || ::fcntl(file.get(), F_SETFL, O_RDONLY) != 0) {
        LOG(error) << "<fscmd::execute> cannot examine path: " << path;
        return std::nullopt;
    }
    return file;
}

}  // namespace HVS
