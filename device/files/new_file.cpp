// The one way the agent creates a file, never over something that is there.

#include "device/files/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "device/files/free_names.h"
#include "device/files/rename_no_replace.h"
#include "device/files/temporary_names.h"
#include "device/paths/entry_paths.h"
#include "device/shares/shared_folder.h"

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

namespace {

// A plain name in a folder: the only target made relative to an open folder.
bool is_plain_target(const boost::filesystem::path& wanted, std::error_code& failure) {
    if (!holds_nul(wanted.native()) && is_plain_name(entry_name(wanted.string()))) return true;
    failure = std::make_error_code(std::errc::invalid_argument);
    return false;
}

// Makes the file in `folder` that `create_file_in_share` describes; `folder` of the result is
// left empty.
new_file create_at(int folder, const boost::filesystem::path& wanted, bool first_free, mode_t mode,
                   std::error_code& failure) {
    new_file made{wanted, {}, {}};
    for (;;) {
        // Looked up in the folder the file is made in: through the path, a folder swapped for a
        // link would show the name free again and again while it is taken here.
        if (first_free) made.path = free_path_in(folder, wanted, false);
        const std::string name = entry_name(made.path.string());
        made.fd = unique_fd(::openat(folder, name.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
        failure =
            made.fd.valid() ? std::error_code() : std::error_code(errno, std::generic_category());
        if (!first_free || failure != std::errc::file_exists) return made;
    }
}

}  // namespace

new_file create_file_in_share(const boost::filesystem::path& wanted, bool first_free, mode_t mode,
                              share_check& shares, std::error_code& failure) {
    if (!is_plain_target(wanted, failure)) return {wanted, {}, {}};
    unique_fd folder = open_parent_in_share(wanted.string(), shares, failure);
    if (!folder.valid()) return {wanted, {}, {}};
    new_file made = create_at(folder.get(), wanted, first_free, mode, failure);
    made.folder = std::move(folder);
    return made;
}

new_file create_file_in_opened_folder(int folder, const boost::filesystem::path& wanted,
                                      bool first_free, mode_t mode, std::error_code& failure) {
    if (!is_plain_target(wanted, failure)) return {wanted, {}, {}};
    unique_fd own(::fcntl(folder, F_DUPFD_CLOEXEC, 3));
    if (!own.valid()) {
        failure = {errno, std::generic_category()};
        return {wanted, {}, {}};
    }
    new_file made = create_at(folder, wanted, first_free, mode, failure);
    made.folder = std::move(own);
    return made;
}

std::error_code remove_new_file(int folder, const std::string& name) {
    if (::unlinkat(folder, name.c_str(), 0) == 0) return {};
    return {errno, std::generic_category()};
}

namespace {
constexpr int tries = 100;
}  // namespace

temporary_file create_temporary_file_at(int folder, const std::string& name, mode_t mode,
                                        std::error_code& failure) {
    temporary_file made;
    for (int attempt = 0; attempt < tries; ++attempt) {
        made.name = temporary_name(name, failure);
        if (failure) return made;
        made.fd = unique_fd(::openat(folder, made.name.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
        failure =
            made.fd.valid() ? std::error_code() : std::error_code(errno, std::generic_category());
        if (failure != std::errc::file_exists) return made;
    }
    return made;
}

std::error_code name_temporary_file_at(int folder, const std::string& temporary,
                                       const boost::filesystem::path& wanted,
                                       boost::filesystem::path& target, bool first_free) {
    for (;;) {
        const std::string name = entry_name(target.string());
        const std::error_code failure = rename_file_into_place_at(
            place_in{folder, temporary.c_str()}, place_in{folder, name.c_str()});
        if (failure != std::errc::file_exists || !first_free) return failure;
        target = free_path_in(folder, wanted, false);
    }
}

}  // namespace HVS
