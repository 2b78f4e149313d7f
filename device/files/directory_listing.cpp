// The listing of one folder of a volume, reached through the folder as it was opened.

#include "device/files/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <memory>
#include <optional>

#include "core/Log.h"
#include "device/paths/entry_paths.h"
#include "device/shares/share_check.h"
#include "device/shares/shared_folder.h"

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

// Reads the entry itself, a link not followed, so that no entry swapped for a link since the
// folder was read can show another place. Nothing when it is to be left out: gone, a link that
// leads nowhere or out of the shares, or of another kind than a file or folder.
std::optional<File> record_of(int folder, const char* name, share_check& shares) {
    struct stat status;
    if (const int failure = examine_shared_entry(folder, name, shares, status); failure != 0) {
        if (failure != ENOENT && failure != ELOOP) {
            LOG(error) << "Error while iterating through files in directory. Skipping current file";
        }
        return std::nullopt;
    }
    File record;
    record.name = name;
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

// The folder really opened must lie in a share: the caller tested the path, and a folder on the
// way swapped for a link since then would show what lies outside. Nothing when it does not.
open_folder open_for_listing(const std::string& dir, share_check& shares) {
    std::error_code failure;
    unique_fd fd = open_shared_folder(dir, shares, failure);
    if (failure == std::errc::permission_denied) return nullptr;
    open_folder folder(fd.valid() ? ::fdopendir(fd.get()) : nullptr);
    if (!folder) throw_for("Cannot open the folder", dir, fd.valid() ? errno : failure.value());
    fd.release();  // the listing owns it now
    return folder;
}

}  // namespace

bool get_file_list(const std::string& dir, std::vector<File>& out) {
    share_check shares;
    return get_file_list(dir, out, shares);
}

bool get_file_list(const std::string& dir, std::vector<File>& out, share_check& shares) {
    if (holds_nul(dir) || !is_folder(dir)) return false;
    const open_folder folder = open_for_listing(dir, shares);
    if (!folder) return false;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder.get());
        if (entry == nullptr) break;
        if (entry->d_name[0] == '.') continue;
        LOG(debug) << "checking is regular file " << entry->d_name;
        if (std::optional<File> record = record_of(dirfd(folder.get()), entry->d_name, shares)) {
            out.push_back(std::move(*record));
        }
    }
    if (errno != 0) throw_for("Cannot read the folder", dir, errno);
    return true;
}

}  // namespace HVS
