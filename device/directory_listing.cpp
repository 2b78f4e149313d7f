#include "device/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <memory>
#include <optional>

#include "core/Log.h"
#include "device/entry_paths.h"
#include "device/share_check.h"
#include "device/shared_folder.h"

namespace HVS {
namespace {

[[noreturn]] void throw_for(const char* what, const std::string& dir, int error) {
    throw boost::filesystem::filesystem_error(
        what, dir, boost::system::error_code(error, boost::system::generic_category()));
}

struct folder_closer {
    void operator()(DIR* folder) const { ::closedir(folder); }
};
using open_folder = std::unique_ptr<DIR, folder_closer>;

bool is_folder(const std::string& dir) {
    struct stat status;
    if (::stat(dir.c_str(), &status) == 0) return S_ISDIR(status.st_mode);
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw_for("Cannot examine the folder", dir, errno);
}

bool is_link(DIR* folder, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_LNK;
    struct stat status;
    return ::fstatat(dirfd(folder), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(status.st_mode);
}

// Reads what the entry leads to. Nothing when it is to be left out: gone, dangling, or of
// another kind than a file or folder.
std::optional<File> record_of(DIR* folder, const dirent& entry) {
    struct stat status;
    if (::fstatat(dirfd(folder), entry.d_name, &status, 0) != 0) {
        if (errno != ENOENT) {
            LOG(error) << "Error while iterating through files in directory. Skipping current file";
        }
        return std::nullopt;
    }
    File record;
    record.name = entry.d_name;
    record.mtime = status.st_mtime;
    if (S_ISDIR(status.st_mode)) {
        record.type = File::TYPE_DIRECTORY;
    } else if (S_ISREG(status.st_mode)) {
        record.type = File::TYPE_FILE;
        record.size = static_cast<std::uint64_t>(status.st_size);
    } else {
        return std::nullopt;
    }
    return record;
}

open_folder open_for_listing(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    open_folder folder(fd < 0 ? nullptr : ::fdopendir(fd));
    if (!folder) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        throw_for("Cannot open the folder", dir, error);
    }
    return folder;
}

}  // namespace

bool get_file_list(const std::string& dir, std::vector<File>& out) {
    if (holds_nul(dir) || !is_folder(dir)) return false;
    const open_folder folder = open_for_listing(dir);
    // The caller tested the path; the folder really opened must lie in a share too, or a folder
    // on the way swapped for a link since then would show what lies outside.
    share_check shares;
    const std::optional<std::string> place = opened_place(dirfd(folder.get()));
    if (!place || !shares.holds_real_place(*place)) {
        LOG(error) << "The folder " << dir << " opened outside the shares; it is not listed";
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder.get());
        if (entry == nullptr) break;
        if (entry->d_name[0] == '.') continue;
        LOG(debug) << "checking is regular file " << entry->d_name;
        if (is_link(folder.get(), *entry) && !shares.holds(join(dir, entry->d_name).string())) {
            continue;
        }
        if (std::optional<File> record = record_of(folder.get(), *entry)) {
            out.push_back(std::move(*record));
        }
    }
    if (errno != 0) throw_for("Cannot read the folder", dir, errno);
    return true;
}

}  // namespace HVS
