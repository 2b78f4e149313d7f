// The hidden names of what is not whole yet, and the removal of those whose maker is gone.

#include "device/files/temporary_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "core/Log.h"
#include "core/unique_fd.h"
#include "device/files/folder_names.h"
#include "device/files/placeholder_claims.h"
#include "device/files/tree_removal.h"
#include "device/shares/shared_folder.h"

namespace HVS {
namespace {

const std::string prefix = ".qvagent-";
constexpr std::size_t boot_tag_size = 8;
// Long enough that a guess is hopeless, short enough to leave most of a long name readable.
constexpr std::size_t random_letters = 6;
constexpr std::size_t longest_name = 255;

// Who made a temporary name, as the name tells it.
struct maker {
    std::string boot;
    std::string pid;  // decimal, as written
    std::string start;
};

std::error_code last_error() { return {errno, std::generic_category()}; }

// A small file of /proc, whole (its first KiB).
std::optional<std::string> read_small_file(const std::string& path, std::error_code& failure) {
    const unique_fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) {
        failure = last_error();
        return std::nullopt;
    }
    std::string text(1024, '\0');
    std::size_t used = 0;
    while (used < text.size()) {
        const ssize_t got = ::read(fd.get(), &text[used], text.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            failure = last_error();
            return std::nullopt;
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    text.resize(used);
    return text;
}

bool all_of(const std::string& text, int (*is_kind)(int)) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (!is_kind(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The start time of process `pid` in clock ticks after the boot: the 22nd field of the stat file
// of its first thread, counted after the name in parentheses, which may hold blanks and
// parentheses itself. The thread's file, not the process's: an emulator may make up the stat file
// that a process reads of itself (qemu-user gives a start one tick off), and the maker and every
// later judge must read the same figure.
std::optional<std::string> start_time_of(const std::string& pid, std::error_code& failure) {
    const std::optional<std::string> stat =
        read_small_file("/proc/" + pid + "/task/" + pid + "/stat", failure);
    if (!stat) return std::nullopt;
    const std::size_t name_end = stat->rfind(')');
    failure = std::make_error_code(std::errc::invalid_argument);
    if (name_end == std::string::npos) return std::nullopt;
    std::size_t at = name_end + 1;
    std::string field;
    for (int number = 3; number <= 22; ++number) {
        while (at < stat->size() && (*stat)[at] == ' ') ++at;
        const std::size_t end = stat->find(' ', at);
        field = stat->substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? stat->size() : end;
    }
    if (!all_of(field, ::isdigit)) return std::nullopt;
    failure.clear();
    return field;
}

std::optional<std::string> boot_tag(std::error_code& failure) {
    const std::optional<std::string> id =
        read_small_file("/proc/sys/kernel/random/boot_id", failure);
    if (!id) return std::nullopt;
    std::string tag = id->substr(0, boot_tag_size);
    if (tag.size() != boot_tag_size || !all_of(tag, ::isxdigit)) {
        failure = std::make_error_code(std::errc::invalid_argument);
        return std::nullopt;
    }
    return tag;
}

// This process as its temporary names tell it; learnt once a process, again after a fork.
std::optional<maker> own_maker(std::error_code& failure) {
    static std::mutex lock;
    static pid_t learnt_for = 0;
    static maker own;
    const std::lock_guard<std::mutex> hold(lock);
    const pid_t pid = ::getpid();
    if (learnt_for == pid) return own;
    const std::string pid_text = std::to_string(pid);
    const std::optional<std::string> boot = boot_tag(failure);
    if (!boot) return std::nullopt;
    const std::optional<std::string> start = start_time_of(pid_text, failure);
    if (!start) return std::nullopt;
    own = {*boot, pid_text, *start};
    learnt_for = pid;
    return own;
}

// At most `size` bytes of `name`, never cutting a character of several bytes in two.
std::string start_of(const std::string& name, std::size_t size) {
    if (name.size() <= size) return name;
    while (size > 0 && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80) --size;
    return name.substr(0, size);
}

std::string random_suffix() {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Unpredictable enough to pass over names taken by others quickly; an exclusive creation does
    // the rest, so no source of entropy (which can be missing or fail on a router) is needed.
    thread_local std::minstd_rand engine(static_cast<std::uint_fast32_t>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^
        (static_cast<long long>(::getpid()) << 20) ^
        static_cast<long long>(std::hash<std::thread::id>{}(std::this_thread::get_id()))));
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string suffix;
    for (std::size_t i = 0; i < random_letters; ++i) suffix += letters[pick(engine)];
    return suffix;
}

// The maker that `name` tells, when it is a temporary name.
std::optional<maker> maker_of(const std::string& name) {
    if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::size_t random_end = name.find('.', prefix.size());
    if (random_end == std::string::npos) return std::nullopt;
    std::vector<std::string> fields;
    std::size_t at = prefix.size();
    while (at < random_end) {
        const std::size_t end = std::min(name.find('-', at), random_end);
        fields.push_back(name.substr(at, end - at));
        at = end + 1;
    }
    if (fields.size() != 4 || fields[0].size() != boot_tag_size || !all_of(fields[0], ::isxdigit) ||
        !all_of(fields[1], ::isdigit) || !all_of(fields[2], ::isdigit) ||
        fields[3].size() != random_letters || !all_of(fields[3], ::isalnum)) {
        return std::nullopt;
    }
    return maker{fields[0], fields[1], fields[2]};
}

}  // namespace

std::string temporary_name(const std::string& final_name, std::error_code& failure) {
    const std::optional<maker> own = own_maker(failure);
    if (!own) return {};
    failure.clear();
    const std::string start =
        prefix + own->boot + "-" + own->pid + "-" + own->start + "-" + random_suffix() + ".";
    return start + start_of(final_name, longest_name - start.size());
}

bool is_stale_temporary(const std::string& name) {
    const std::optional<maker> made_by = maker_of(name);
    if (!made_by) return false;
    std::error_code failure;
    const std::optional<maker> own = own_maker(failure);
    if (!own) return false;
    if (made_by->boot != own->boot) return true;
    const std::optional<std::string> start = start_time_of(made_by->pid, failure);
    if (start) return *start != made_by->start;
    return failure == std::errc::no_such_file_or_directory;
}

void remove_stale_temporaries(int folder, const std::string& shown_as) {
    std::vector<std::string> names;
    const auto looks_temporary = [](const char* name) {
        return std::strncmp(name, prefix.c_str(), prefix.size()) == 0;
    };
    if (const std::error_code failure = list_names_if(folder, names, looks_temporary)) {
        LOG(error) << "Cannot look for unfinished work in " << shown_as << ": "
                   << failure.message();
    }
    for (const std::string& name : names) {
        if (remove_stale_claim(folder, name, shown_as)) continue;
        if (!is_stale_temporary(name)) continue;
        const std::error_code failure = remove_entry_at(folder, name);
        if (failure && failure != std::errc::no_such_file_or_directory) {
            LOG(error) << "Cannot remove " << name << " in " << shown_as
                       << ", left by a process that ended before its work: " << failure.message();
        }
    }
}

void remove_stale_temporaries_in(const std::string& folder, share_check& shares) {
    std::error_code failure;
    const unique_fd opened = open_shared_folder(folder, shares, failure);
    if (opened.valid()) remove_stale_temporaries(opened.get(), folder);
}

}  // namespace HVS
