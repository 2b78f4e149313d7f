// Removing an entry with all it holds through open folders, and only what a copy took.

#include "device/files/tree_removal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/Log.h"
#include "core/unique_fd.h"
#include "device/files/folder_names.h"
#include "device/paths/entry_paths.h"

namespace HVS {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

std::error_code remove_content(int fd) {
    std::vector<std::string> names;
    std::error_code first = list_names(fd, names);
    for (const std::string& name : names) {
        const std::error_code failure = remove_entry_at(fd, name);
        if (!first) first = failure;
    }
    return first;
}

}  // namespace

std::error_code remove_entry_at(int folder, const std::string& name) {
    // "." would be the folder itself, with all it holds.
    if (!is_plain_name(name)) return std::make_error_code(std::errc::invalid_argument);
    struct stat status;
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return last_error();
    if (S_ISDIR(status.st_mode)) {
        const unique_fd fd(::openat(folder, name.c_str(),
                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
        // Swapped for a link or a file since the look: that entry alone goes.
        if (!fd.valid() && (errno == ELOOP || errno == ENOTDIR)) {
            return ::unlinkat(folder, name.c_str(), 0) == 0 ? std::error_code() : last_error();
        }
        if (!fd.valid()) return last_error();
        if (const std::error_code failure = remove_content(fd.get())) return failure;
        return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 ? std::error_code()
                                                                   : last_error();
    }
    return ::unlinkat(folder, name.c_str(), 0) == 0 ? std::error_code() : last_error();
}

void copied_entries::note(const struct stat& status) {
    // The first look stands: a file that changed between two of its copies stays.
    noted_.emplace(std::make_pair(status.st_dev, status.st_ino),
                   state{status.st_size, status.st_mtim});
}

bool copied_entries::holds_unchanged(const struct stat& status) const {
    const auto found = noted_.find({status.st_dev, status.st_ino});
    if (found == noted_.end()) return false;
    // A folder changes with every name added or removed; what it holds is judged by itself.
    if (S_ISDIR(status.st_mode)) return true;
    return found->second.size == status.st_size &&
           found->second.modified.tv_sec == status.st_mtim.tv_sec &&
           found->second.modified.tv_nsec == status.st_mtim.tv_nsec;
}

namespace {

std::error_code keep(const std::string& shown_as, const char* why) {
    LOG(error) << "Kept " << shown_as << " where it was: " << why;
    return std::make_error_code(std::errc::directory_not_empty);
}

std::error_code remove_copied_content(int fd, const copied_entries& copied,
                                      const std::string& shown_as) {
    std::vector<std::string> names;
    std::error_code first = list_names(fd, names);
    for (const std::string& name : names) {
        const std::error_code failure =
            remove_copied_entry_at(fd, name, copied, shown_as + "/" + name);
        if (!first) first = failure;
    }
    return first;
}

}  // namespace

std::error_code remove_copied_entry_at(int folder, const std::string& name,
                                       const copied_entries& copied, const std::string& shown_as) {
    if (!is_plain_name(name)) return std::make_error_code(std::errc::invalid_argument);
    struct stat status;
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return last_error();
    if (!copied.holds_unchanged(status))
        return keep(shown_as, "it is new or changed since its copy");
    if (!S_ISDIR(status.st_mode))
        return ::unlinkat(folder, name.c_str(), 0) == 0 ? std::error_code() : last_error();
    const unique_fd fd(
        ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    // Swapped for a link or a file since the look: that is not what was copied.
    if (!fd.valid() && (errno == ELOOP || errno == ENOTDIR))
        return keep(shown_as, "it changed since its copy");
    if (!fd.valid()) return last_error();
    struct stat opened;
    if (::fstat(fd.get(), &opened) != 0) return last_error();
    if (!copied.holds_unchanged(opened)) return keep(shown_as, "it changed since its copy");
    std::error_code failure = remove_copied_content(fd.get(), copied, shown_as);
    if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0) return failure;
    // What stayed inside keeps its folder; anything else there now was added since the listing.
    if (errno == ENOTEMPTY || errno == EEXIST) {
        if (!failure) failure = keep(shown_as, "something was added to it since its copy");
        return failure;
    }
    return failure ? failure : last_error();
}

}  // namespace HVS
