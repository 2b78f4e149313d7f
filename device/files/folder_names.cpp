// Reading the names in an open folder to the end, following nothing.

#include "device/files/folder_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

namespace HVS {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// Closing the listing also closes the descriptor it was built on, so `own` needs no close of its
// own once `listing` holds it.
struct folder_closer {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

}  // namespace

std::error_code list_names(int folder, std::vector<std::string>& names) {
    return list_names_if(folder, names, [](const char*) { return true; });
}

std::error_code list_names_if(int folder, std::vector<std::string>& names,
                              const std::function<bool(const char*)>& wanted) {
    // Listed through a duplicate, since `closedir` would otherwise close the caller's descriptor;
    // the 3 keeps the duplicate off the standard streams 0 to 2.
    const int own = ::fcntl(folder, F_DUPFD_CLOEXEC, 3);
    std::unique_ptr<DIR, folder_closer> listing(own < 0 ? nullptr : ::fdopendir(own));
    if (!listing) {
        // Read before `close`, which may overwrite errno. A failed `fdopendir` leaves `own` open,
        // hence the close by hand.
        const std::error_code failure = last_error();
        if (own >= 0) ::close(own);
        return failure;
    }
    // The duplicate shares the folder's position, which an earlier listing left at the end.
    ::rewinddir(listing.get());
    for (;;) {
        // `readdir` gives null both at the end and on failure, and leaves errno alone at the end;
        // a value left by `wanted` in the round before would pass for a failure.
        errno = 0;
        const dirent* entry = ::readdir(listing.get());
        if (!entry) return errno == 0 ? std::error_code() : last_error();
        const std::string_view name = entry->d_name;
        if (name != "." && name != ".." && wanted(entry->d_name)) names.emplace_back(name);
    }
}

bool is_taken_at(int folder, const std::string& name) {
    struct stat status {};
    return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

bool is_plain_file_at(int folder, const std::string& name) {
    struct stat status {};
    // A link to a plain file gives false, as its own mode is tested, not its target's.
    return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(status.st_mode);
}

}  // namespace HVS
