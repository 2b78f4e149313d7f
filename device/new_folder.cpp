#include "device/new_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <boost/filesystem/operations.hpp>
#include <cerrno>

#include "device/entry_paths.h"
#include "device/shared_folder.h"

namespace HVS {

bool create_new_folder_at(int folder, const std::string& name, boost::system::error_code& failure) {
    failure.clear();
    if (::mkdirat(folder, name.c_str(), new_folder_mode) == 0) return true;
    const int error = errno;
    struct stat status;
    if (error == EEXIST && ::fstatat(folder, name.c_str(), &status, 0) == 0 &&
        S_ISDIR(status.st_mode))
        return false;
    failure.assign(error, boost::system::system_category());
    return false;
}

bool create_new_folder_in_share(const boost::filesystem::path& path, share_check& shares) {
    const folder_and_name place = split_entry(path.string());
    std::error_code opening;
    const unique_fd folder = open_shared_folder(place.folder, shares, opening);
    if (opening == std::errc::permission_denied) return false;
    boost::system::error_code failure(opening.value(), boost::system::generic_category());
    const bool made = folder.valid() && create_new_folder_at(folder.get(), place.name, failure);
    if (failure) throw boost::filesystem::filesystem_error("Cannot make folder", path, failure);
    return made;
}

}  // namespace HVS
