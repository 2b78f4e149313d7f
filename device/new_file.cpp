#include "device/new_file.h"

#include <fcntl.h>

#include <cerrno>

#include "device/entry_paths.h"
#include "device/free_names.h"

namespace HVS {

unique_fd create_new_file(const boost::filesystem::path& path, mode_t mode,
                          std::error_code& failure) {
    if (holds_nul(path.native())) {
        failure = std::make_error_code(std::errc::invalid_argument);
        return {};
    }
    // O_EXCL with O_CREAT also refuses a symbolic link at the last element, dangling or not.
    unique_fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
    failure = fd.valid() ? std::error_code() : std::error_code(errno, std::generic_category());
    return fd;
}

new_file create_file_at_free_name(const boost::filesystem::path& wanted, mode_t mode,
                                  std::error_code& failure) {
    for (;;) {
        new_file made{get_not_exist_path(wanted, false), {}};
        made.fd = create_new_file(made.path, mode, failure);
        if (failure != std::errc::file_exists) return made;
    }
}

}  // namespace HVS
