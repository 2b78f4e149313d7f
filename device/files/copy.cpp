// The copy of the file commands: each named entry into the destination folder under a free
// name, files and folder trees alike, reached through the two folders as they were opened.

#include <fcntl.h>
#include <sys/stat.h>

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <system_error>

#include "core/Log.h"
#include "core/unique_fd.h"
#include "device/files/entry_copy.h"
#include "device/files/file_operations.h"
#include "device/files/folder_arguments.h"
#include "device/files/folder_copy.h"
#include "device/files/free_names.h"
#include "device/files/temporary_names.h"
#include "device/paths/entry_paths.h"
#include "device/shares/share_check.h"
#include "device/shares/shared_folder.h"

namespace fs = boost::filesystem;

namespace HVS {
namespace {

void refuse_source(const fs::path& entry, entry_copy_result& result) {
    LOG(error) << "Cannot copy file - path " << entry << " has no read permissions";
    result.refused = true;
}

// Whether `fd`, opened through a name that may be a link, really opened within the shares.
bool opened_in_shares(int fd, share_check& shares) {
    const std::optional<std::string> place = opened_place(fd);
    return place && shares.holds_real_place(*place);
}

void copy_tree(int folder, const fs::path& entry, int into, fs::path target, durability durable,
               share_check& shares, entry_copy_result& result, copied_entries* noted,
               free_name_memory* free_names) {
    switch (placement_of(entry, target)) {
        case placement::same:
            ++result.passed_over;
            return;
        case placement::inside:
            LOG(error) << "Cannot copy a folder into itself: " << entry << " to " << target;
            ++result.failed;
            return;
        case placement::apart:
            break;
    }
    const unique_fd source(::openat(folder, entry_name(entry.string()).c_str(),
                                    O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    if (!source.valid()) {
        LOG(error) << "Source directory " << entry.string()
                   << " does not exist or is not a directory.";
        ++result.failed;
        return;
    }
    if (!opened_in_shares(source.get(), shares)) return refuse_source(entry, result);
    if (free_names) {
        // The tree copy looks for the free name again, and finds this one free at once. A name
        // that cannot be looked at is left for it to meet and report.
        try {
            target = free_path_in(into, target, true, free_names);
        } catch (const fs::filesystem_error&) {
        }
    }
    const folder_copy_result copied =
        copy_open_folder(source.get(), entry, into, target, durable, shares, noted);
    result.failed += copied.failed;
    if (copied.walked && copied.failed == 0) ++result.copied;
}

void copy_one_file(int folder, const fs::path& entry, int into, fs::path target, durability durable,
                   share_check& shares, entry_copy_result& result, copied_entries* noted,
                   free_name_memory* free_names) {
    target = free_path_in(into, target, false, free_names);
    if (!shares.holds(target.parent_path().string())) {
        LOG(error) << "Cannot copy file - destionation path " << target.parent_path()
                   << " has no read permissions";
        result.refused = true;
        return;
    }
    std::error_code failure;
    struct stat status;
    // Reached first and opened for reading only once found to be a file in a share.
    const unique_fd reached(
        ::openat(folder, entry_name(entry.string()).c_str(), O_PATH | O_CLOEXEC));
    unique_fd from;
    if (reached.valid()) {
        from = open_shared_file(reached, shares, status, failure);
    } else {
        failure = {errno, std::generic_category()};
    }
    if (failure == std::errc::permission_denied)
        LOG(error) << "The file " << entry << " lies outside the shares; it is not copied";
    // A concurrent copy may take the free name first; the next free one serves as well.
    if (!failure) {
        failure = copy_open_file(from.get(), status.st_mode, into, target, target_name::first_free,
                                 durable)
                      .failure;
    }
    if (!failure) {
        ++result.copied;
        if (noted) noted->note(status);
        return;
    }
    LOG(error) << "Error copying files: " << failure.message();
    ++result.failed;
}

// Opens the folders of the entry and of its target, each found in a share; false, with the
// entry counted as failed or refused, when either cannot be.
bool open_both(const fs::path& entry, const fs::path& target, share_check& shares,
               unique_fd& folder, unique_fd& into, entry_copy_result& result) {
    std::error_code failure;
    folder = open_parent_in_share(entry.string(), shares, failure);
    if (folder.valid()) into = open_parent_in_share(target.string(), shares, failure);
    if (failure == std::errc::permission_denied) {
        result.refused = true;
    } else if (failure) {
        LOG(error) << "Error copying files: " << failure.message();
        ++result.failed;
    }
    return !failure;
}

void copy_entry(const std::string& source, const std::string& destination, const std::string& name,
                durability durable, share_check& shares, entry_copy_result& result,
                free_name_memory& free_names) {
    const std::optional<fs::path> entry = entry_of(source, name);
    if (!entry || !is_plain_name(entry_name(entry->string())))
        return refuse_source(join(source, name), result);
    if (!fs::exists(*entry)) return;
    if (!shares.holds(entry->string())) return refuse_source(*entry, result);
    const fs::path target = join(destination, name);
    unique_fd folder, into;
    if (!open_both(*entry, target, shares, folder, into, result)) return;
    copy_entry_at(folder.get(), *entry, into.get(), target, durable, shares, result, nullptr,
                  &free_names);
}

}  // namespace

void copy_entry_at(int folder, const fs::path& entry, int into, const fs::path& target,
                   durability durable, share_check& shares, entry_copy_result& result,
                   copied_entries* noted, free_name_memory* free_names) {
    const std::string name = entry_name(entry.string());
    struct stat status, itself;
    if (::fstatat(folder, name.c_str(), &status, 0) != 0) {
        // Gone since the look, or a link that leads nowhere: nothing to copy. Any other error
        // leaves the entry where it is, and the copy must say so.
        const int look_error = errno;  // before the record is made, which may set it again
        if (look_error == ENOENT) return;
        LOG(error) << "Error copying files: cannot look at " << entry << ": "
                   << std::error_code(look_error, std::generic_category()).message();
        ++result.failed;
        return;
    }
    const bool is_link = ::fstatat(folder, name.c_str(), &itself, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISLNK(itself.st_mode);
    const entry_copy_result before = result;
    if (S_ISDIR(status.st_mode)) {
        copy_tree(folder, entry, into, target, durable, shares, result, noted, free_names);
    } else {
        copy_one_file(folder, entry, into, target, durable, shares, result, noted, free_names);
    }
    const bool whole = result.copied > before.copied && result.failed == before.failed;
    if (noted && is_link && whole) noted->note(itself);
}

entry_copy_result copy_entries(const std::list<std::string>& names, const std::string& source,
                               const std::string& destination, durability durable,
                               share_check& shares) {
    entry_copy_result result;
    // One name may be copied many times: each copy's search goes on where the last one stopped.
    free_name_memory free_names;
    for (const std::string& name : names) {
        copy_entry(source, destination, name, durable, shares, result, free_names);
        if (result.refused) break;
    }
    return result;
}

namespace {
constexpr folder_refusals refusals{"Cannot copy file - path ",
                                   "Cannot copy file - destionation path "};
}  // namespace

int copy_files(const std::list<std::string>& names, const std::string& source,
               const std::string& destination) {
    if (holds_nul(source) || holds_nul(destination)) return -1;
    share_check shares;
    if (!folders_lie_in_shares(source, destination, shares, refusals)) return 0;
    if (!fs::exists(source) || !fs::exists(destination)) return -1;
    remove_stale_temporaries_in(destination, shares);
    const entry_copy_result result =
        copy_entries(names, source, destination, durability::when_the_system_writes, shares);
    return result.refused || result.failed > 0 ? 0 : 1;
}

}  // namespace HVS
