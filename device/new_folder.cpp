#include "device/new_folder.h"

#include <sys/stat.h>

#include <boost/filesystem/operations.hpp>
#include <cerrno>

namespace HVS {

bool create_new_folder(const boost::filesystem::path& path, boost::system::error_code& failure) {
    failure.clear();
    if (::mkdir(path.c_str(), new_folder_mode) == 0) return true;
    const int error = errno;
    boost::system::error_code status_failure;
    if (error == EEXIST && boost::filesystem::is_directory(path, status_failure)) return false;
    failure.assign(error, boost::system::system_category());
    return false;
}

bool create_new_folder(const boost::filesystem::path& path) {
    boost::system::error_code failure;
    const bool made = create_new_folder(path, failure);
    if (failure) throw boost::filesystem::filesystem_error("Cannot make folder", path, failure);
    return made;
}

}  // namespace HVS
