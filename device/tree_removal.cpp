#include "device/tree_removal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "device/entry_paths.h"
#include "device/folder_names.h"
#include "device/unique_fd.h"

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

}  // namespace HVS
