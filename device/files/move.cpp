// The move of the file commands: a rename within a volume, a copy and removal between volumes,
// each through the folders as they were opened.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>

#include "core/Log.h"
#include "core/unique_fd.h"
#include "device/files/entry_copy.h"
#include "device/files/file_operations.h"
#include "device/files/folder_arguments.h"
#include "device/files/free_names.h"
#include "device/files/rename_no_replace.h"
#include "device/files/temporary_names.h"
#include "device/files/tree_removal.h"
#include "device/paths/entry_paths.h"
#include "device/shares/share_check.h"
#include "device/shares/shared_folder.h"

namespace fs = boost::filesystem;

namespace HVS {
namespace {

enum class step { done, failed, stop };

// Gives what stayed of a folder being removed its name back, or the first free variant of it.
void put_back(int folder, const std::string& hidden, const fs::path& entry) {
    for (;;) {
        const std::string name = entry_name(free_path_in(folder, entry, false).string());
        const std::error_code failure =
            rename_no_replace_at(place_in{folder, hidden.c_str()}, place_in{folder, name.c_str()});
        if (!failure) return;
        if (failure != std::errc::file_exists) {
            LOG(error) << "Cannot give what stayed of " << entry
                       << " its name back: " << failure.message() << "; it stays as " << hidden;
            return;
        }
    }
}

// Removes the source of a move that its copy took. A folder first gets a temporary name, so that
// a removal cut short (the process killed) leaves no remnant under its name for a retry to carry
// over again: the next operation in that folder removes it. What stays for being new or changed
// gets its name back.
std::error_code remove_source(int folder, const fs::path& entry, const copied_entries& noted) {
    const std::string name = entry_name(entry.string());
    struct stat status;
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(status.st_mode)) {
        return remove_copied_entry_at(folder, name, noted, entry.string());
    }
    std::error_code failure;
    std::string hidden;
    do {
        hidden = temporary_name(name, failure);
        if (!failure)
            failure = rename_no_replace_at(place_in{folder, name.c_str()},
                                           place_in{folder, hidden.c_str()});
    } while (failure == std::errc::file_exists);
    if (failure) return failure;
    const std::error_code removed = remove_copied_entry_at(folder, hidden, noted, entry.string());
    if (removed) put_back(folder, hidden, entry);
    return removed;
}

// The copy is read from the source's folder as it was opened and found in a share, and the
// source is then removed from that same folder, never through its path: a folder swapped for a
// link since then can neither bring in what lies outside nor have it removed.
// The stick may be pulled the moment we answer, so the copy is on disk before the source goes.
// Only what the copy took, unchanged since, is removed: a file added or written meanwhile by
// someone else stays where it was, and the move fails.
bool move_by_copy(int folder, const fs::path& entry, int into, const fs::path& target,
                  share_check& shares) {
    entry_copy_result copied;
    copied_entries noted;
    copy_entry_at(folder, entry, into, target, durability::on_disk, shares, copied, &noted);
    // A dangling link has nothing to copy: it is passed over, and must not then be removed.
    if (copied.refused || copied.copied != 1 || copied.failed > 0) return false;
    if (::fsync(into) != 0) {
        LOG(error) << "Cannot put the copy of " << entry << " on the disk; the source stays";
        return false;
    }
    const std::error_code removed = remove_source(folder, entry, noted);
    if (removed == std::errc::directory_not_empty) {
        LOG(error) << "Moved a copy of " << entry << "; what changed meanwhile stays there";
    } else if (removed)
        LOG(error) << "Cannot remove " << entry << " after its copy: " << removed.message();
    return !removed;
}

// Renames `name` of `folder` to the first free variant of `wanted` in `into`, looked for in that
// open folder and not through the path; a name taken meanwhile passes to the next one.
std::error_code rename_to_free_name(int folder, const std::string& name, int into,
                                    const fs::path& wanted) {
    for (;;) {
        const std::string target = entry_name(free_path_in(into, wanted, false).string());
        const std::error_code failure =
            rename_no_replace_at(place_in{folder, name.c_str()}, place_in{into, target.c_str()});
        if (failure != std::errc::file_exists) return failure;
    }
}

// Renames in the two folders as they were opened and found in shares, so that a folder on the
// way swapped for a link since the share tests carries nothing in or out of the shares, and the
// free name is looked for in the opened target folder; between volumes, copies and removes from
// the same two folders.
step carry(const fs::path& entry, const fs::path& wanted, share_check& shares) {
    std::error_code failure;
    const unique_fd from_folder = open_parent_in_share(entry.string(), shares, failure);
    unique_fd to_folder;
    if (from_folder.valid()) to_folder = open_parent_in_share(wanted.string(), shares, failure);
    if (to_folder.valid()) {
        try {
            failure = rename_to_free_name(from_folder.get(), entry_name(entry.string()),
                                          to_folder.get(), wanted);
        } catch (const fs::filesystem_error& looking) {
            failure.assign(looking.code().value(), std::generic_category());
        }
    }
    if (!failure) return step::done;
    if (failure == std::errc::cross_device_link) {
        LOG(debug) << "Cannot 'rename' - file is on another share";
        if (move_by_copy(from_folder.get(), entry, to_folder.get(), wanted, shares))
            return step::done;
        LOG(error) << "Cannot move " << entry << " to another volume whole; it stays";
        return step::failed;
    }
    LOG(error) << "Error moving file: " << failure.message();
    return step::stop;
}

step refuse_source(const fs::path& entry) {
    LOG(error) << "Cannot move file - source file " << entry << " has no read permissions";
    return step::stop;
}

step move_entry(const std::string& name, const std::string& source, const std::string& destination,
                share_check& shares) {
    const std::optional<fs::path> entry = entry_of(source, name);
    if (!entry) return refuse_source(join(source, name));
    if (!fs::exists(fs::symlink_status(*entry))) return step::done;
    if (!shares.holds(entry->string())) return refuse_source(*entry);
    if (shares.holds_a_share_folder(entry->string())) {
        LOG(error) << "Cannot move file - source file " << *entry
                   << " is or holds a share's folder";
        return step::stop;
    }
    const fs::path wanted = join(destination, name);
    if (!shares.holds(wanted.parent_path().string())) {
        LOG(error) << "Cannot move file - destionation path " << wanted.parent_path()
                   << " has no read permissions";
        return step::stop;
    }
    return carry(*entry, wanted, shares);
}

}  // namespace

namespace {
constexpr folder_refusals refusals{"Cannot move file - source file ",
                                   "Cannot move file - destionation path "};
}  // namespace

bool move_files(const std::list<std::string>& names, const std::string& source,
                const std::string& destination) {
    if (holds_nul(source) || holds_nul(destination)) return false;
    share_check shares;
    if (!folders_lie_in_shares(source, destination, shares, refusals)) return false;
    if (!fs::exists(source) || !fs::exists(destination)) return false;
    // What a move killed on the way left in either folder goes before it can stand in the way.
    remove_stale_temporaries_in(source, shares);
    remove_stale_temporaries_in(destination, shares);
    bool all_moved = true;
    for (const std::string& name : names) {
        const step moved = move_entry(name, source, destination, shares);
        if (moved == step::stop) return false;
        all_moved = all_moved && moved == step::done;
    }
    return all_moved;
}

}  // namespace HVS
