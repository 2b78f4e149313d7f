#include "device/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <thread>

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
        // Looked up in the folder the file is made in: through the path, a folder swapped for a
        // link would show the name free again and again while it is taken here.
        if (first_free) made.path = free_path_in(made.folder.get(), wanted, false);
        const std::string name = split_entry(made.path.string()).name;
        made.fd = unique_fd(::openat(made.folder.get(), name.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
        failure =
            made.fd.valid() ? std::error_code() : std::error_code(errno, std::generic_category());
        if (!first_free || failure != std::errc::file_exists) return made;
    }
}

namespace {

// Long enough that a guess is hopeless, short enough to leave most of a long name readable.
constexpr std::size_t random_letters = 6;
constexpr std::size_t longest_name = 255;
constexpr int tries = 100;

// At most `size` bytes of `name`, never cutting a character of several bytes in two.
std::string start_of(const std::string& name, std::size_t size) {
    if (name.size() <= size) return name;
    while (size > 0 && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80) --size;
    return name.substr(0, size);
}

std::string random_suffix() {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Unpredictable enough to pass over names taken by others quickly; O_EXCL does the rest, so
    // no source of entropy (which can be missing or fail on a router) is needed.
    thread_local std::minstd_rand engine(static_cast<std::uint_fast32_t>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^
        (static_cast<long long>(::getpid()) << 20) ^
        static_cast<long long>(std::hash<std::thread::id>{}(std::this_thread::get_id()))));
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string suffix;
    for (std::size_t i = 0; i < random_letters; ++i) suffix += letters[pick(engine)];
    return suffix;
}

}  // namespace

temporary_file create_temporary_file_at(int folder, const std::string& name, mode_t mode,
                                        std::error_code& failure) {
    const std::string start = "." + start_of(name, longest_name - random_letters - 2) + ".";
    temporary_file made;
    for (int attempt = 0; attempt < tries; ++attempt) {
        made.name = start + random_suffix();
        made.fd = unique_fd(::openat(folder, made.name.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
        failure =
            made.fd.valid() ? std::error_code() : std::error_code(errno, std::generic_category());
        if (failure != std::errc::file_exists) return made;
    }
    return made;
}

}  // namespace HVS
