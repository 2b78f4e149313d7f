#include "device/new_file.h"

#include <fcntl.h>

#include <cerrno>

#include "device/entry_paths.h"
#include "device/free_names.h"
#include "device/shared_folder.h"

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
        new_file made{get_not_exist_path(wanted, false), {}, {}};
        made.fd = create_new_file(made.path, mode, failure);
        if (failure != std::errc::file_exists) return made;
    }
}

new_file create_file_in_share(const boost::filesystem::path& wanted, bool first_free, mode_t mode,
                              share_check& shares, std::error_code& failure) {
    new_file made{wanted, {}, {}};
    const folder_and_name place = split_entry(wanted.string());
    if (holds_nul(wanted.native()) || !is_plain_name(place.name)) {
        failure = std::make_error_code(std::errc::invalid_argument);
        return made;
    }
    made.folder = open_shared_folder(place.folder, shares, failure);
    if (!made.folder.valid()) return made;
    for (;;) {
        if (first_free) made.path = get_not_exist_path(wanted, false);
        const std::string name = split_entry(made.path.string()).name;
        made.fd = unique_fd(::openat(made.folder.get(), name.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
        failure =
            made.fd.valid() ? std::error_code() : std::error_code(errno, std::generic_category());
        if (!first_free || failure != std::errc::file_exists) return made;
    }
}

}  // namespace HVS
