// Copying a folder tree from one opened folder into another, and the test that keeps a folder
// from being copied into itself.

#include "device/files/folder_copy.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "core/unique_fd.h"
#include "device/files/folder_names.h"
#include "device/files/free_names.h"
#include "device/files/new_folder.h"
#include "device/files/rename_no_replace.h"
#include "device/files/temporary_names.h"
#include "device/paths/entry_paths.h"
#include "device/paths/lexical_paths.h"
#include "device/paths/reached_path.h"
#include "device/shares/shared_folder.h"

namespace fs = boost::filesystem;

namespace HVS {
namespace {

// Device and inode number together name a folder whatever path led to it, so a folder reached
// through a link compares equal to the same folder reached directly. Empty when the descriptor
// cannot be examined; each caller decides what that means.
std::optional<folder_identity> identity_of(int folder) {
    struct stat status;
    if (::fstat(folder, &status) != 0) return std::nullopt;
    return folder_identity{status.st_dev, status.st_ino};
}

// Reads errno itself, so it must be called straight after the call that failed, with nothing in
// between that could set errno again.
fs::filesystem_error failure_at(const char* what, const fs::path& path) {
    return fs::filesystem_error(what, path,
                                boost::system::error_code(errno, boost::system::system_category()));
}

// With O_NOFOLLOW and O_DIRECTORY together, an open fails when the last name is a link or anything
// else that is not a folder. Callers can therefore enter a name they looked at earlier without
// trusting that it is still the same kind of entry.
constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

// Marks a source folder as being walked for as long as its walk lasts, however it ends.
class walking_through {
  public:
    // A folder whose identity could not be had is not pushed, and pushed_ remembers this so that
    // the destructor does not pop the entry of an outer folder.
    walking_through(std::vector<folder_identity>& walking, std::optional<folder_identity> folder)
        : walking_(walking), pushed_(folder.has_value()) {
        if (pushed_) walking_.push_back(*folder);
    }
    // Walks nest strictly, so the last element is the one that this object pushed. This also runs
    // when a listing failure is thrown through the walk.
    ~walking_through() {
        if (pushed_) walking_.pop_back();
    }
    // A copy would pop the same entry a second time.
    walking_through(const walking_through&) = delete;
    walking_through& operator=(const walking_through&) = delete;

  private:
    std::vector<folder_identity>& walking_;
    bool pushed_;
};

// One copy of one tree, from open folders down. It knows the source folders that it is inside
// and the folders that it made, so that neither a link back up nor the copy itself is ever
// walked again.
class tree_copier {
  public:
    tree_copier(durability durable, share_check& shares, copied_entries* noted)
        : durable_(durable), shares_(shares), noted_(noted) {}

    // True when the copy stands under its final name. The calls run in a circle: copy_into makes a
    // folder and walks the source, walk hands each name to copy_entry, and a sub-folder comes back
    // to copy_into through copy_subfolder.
    bool copy_top(int source, const fs::path& source_path, int into, fs::path destination);
    int failed() const { return failed_; }

  private:
    bool copy_into(int source, const fs::path& source_path, int into, const std::string& name,
                   const fs::path& destination);
    unique_fd make_folder(int into, const std::string& name, const fs::path& destination);
    bool give_name(int into, const std::string& hidden, const fs::path& wanted,
                   fs::path& destination);
    void discard(int into, const std::string& hidden, const fs::path& destination);
    bool walk(int source, const fs::path& source_path, int destination,
              const fs::path& destination_path);
    bool copy_entry(int folder, const std::string& name, const fs::path& entry, int into,
                    const fs::path& target);
    bool copy_through_link(int folder, const std::string& name, const fs::path& entry, int into,
                           const fs::path& target);
    bool copy_subfolder(unique_fd source, const fs::path& entry, int into, const fs::path& target);
    bool copy_file(const unique_fd& source, const struct stat& status, const fs::path& entry,
                   int into, const fs::path& target);
    void leave_out(const fs::path& entry, const char* why);
    bool is_walked_or_made(int folder) const;
    void note(const struct stat& status) {
        if (noted_) noted_->note(status);
    }

    durability durable_;
    share_check& shares_;
    // May be null. When set, it also makes the naming stricter: a single failure anywhere in the
    // tree then keeps the copy from getting its name.
    copied_entries* noted_;
    // The source folders from the top down to the one being walked now, as a stack. A folder
    // leaves it when its walk ends, so a second link to a finished folder is copied again.
    std::vector<folder_identity> walking_;
    // Grows for the whole copy and is never emptied: a folder made early can still be reached
    // later from the source.
    std::set<folder_identity> made_;
    // Counts over all levels, and is raised once for each failure, where it is recorded or turned
    // into a result.
    int failed_ = 0;
};

// The tree is made under a hidden temporary name and named only once whole, never replacing
// anything: a copy cut short, even by a kill, leaves nothing under a name that a retry would then
// number its own copy beside. The copy of a move, whose source goes next, must be whole to be
// named at all.
bool tree_copier::copy_top(int source, const fs::path& source_path, int into,
                           fs::path destination) {
    // Kept because destination is about to change. If "a" is taken, destination becomes "a (1)";
    // should that be taken too before the rename, the new search has to start from "a" again and
    // not number an already numbered name.
    const fs::path wanted = destination;
    try {
        destination = free_path_in(into, destination, true);
        LOG(trace) << "newPath can be " << destination;
        if (!shares_.holds(destination.parent_path().string())) {
            LOG(error) << "Cannot copy file - destionation path " << destination.parent_path()
                       << " has no read permissions";
            ++failed_;
            return false;
        }
    } catch (const fs::filesystem_error& failure) {
        // Up to here nothing has been made, so a failed look-up of the name ends as a counted
        // failure with nothing to remove.
        LOG(error) << "Exception" << failure.what();
        ++failed_;
        return false;
    }
    std::error_code naming;
    const std::string hidden = temporary_name(entry_name(destination.string()), naming);
    if (naming) {
        LOG(error) << "Cannot copy " << source_path << ": " << naming.message();
        ++failed_;
        return false;
    }
    bool named = false;
    try {
        // The folder is made under the hidden name, while destination goes along as the path shown
        // in records and extended for the entries below.
        const bool walked = copy_into(source, source_path, into, hidden, destination);
        // Without noted_, a tree with two entries left out is still named, and failed_ stays 2.
        // With noted_, the same tree is not named: the next line raises failed_ to 3 and the copy
        // is discarded. When walked is false, the folder that could not be made has already been
        // counted, so nothing is added.
        named = walked && (failed_ == 0 || !noted_) && give_name(into, hidden, wanted, destination);
        if (walked && !named) ++failed_;
    } catch (const fs::filesystem_error&) {
        // Gets here when the top folder cannot be listed or a new free name cannot be looked up. A
        // listing failure further down is caught by copy_entry of the level above.
        discard(into, hidden, destination);
        throw;
    }
    if (!named) discard(into, hidden, destination);
    return named;
}

// Renames the whole copy `hidden` to `destination`, or, when a concurrent creator took that name
// meanwhile, to the next free variant of `wanted`.
bool tree_copier::give_name(int into, const std::string& hidden, const fs::path& wanted,
                            fs::path& destination) {
    for (;;) {
        const std::string name = entry_name(destination.string());
        // Both places are relative to the same open folder, so the rename cannot land elsewhere if
        // the path of that folder changes meanwhile.
        const std::error_code failure =
            rename_no_replace_at(place_in{into, hidden.c_str()}, place_in{into, name.c_str()});
        if (!failure) return true;
        if (failure != std::errc::file_exists) {
            LOG(error) << "Cannot give the copy its name " << destination << ": "
                       << failure.message();
            return false;
        }
        // Also changes the caller's destination, so that later records show the name last tried.
        destination = free_path_in(into, wanted, true);
    }
}

void tree_copier::discard(int into, const std::string& hidden, const fs::path& destination) {
    // The hidden entry may never have been made, as when copy_into failed at its first step, so a
    // missing one counts as removed.
    const std::error_code failure = remove_entry_at(into, hidden);
    if (!failure || failure == std::errc::no_such_file_or_directory) return;
    LOG(error) << "Cannot remove the unfinished copy " << hidden << " beside " << destination
               << ": " << failure.message() << "; it is left there";
}

// Makes the folder `name` in `into` (shown as `destination`) and copies the walk of `source`
// into it.
bool tree_copier::copy_into(int source, const fs::path& source_path, int into,
                            const std::string& name, const fs::path& destination) {
    unique_fd made;
    try {
        // Only the making of the folder is inside the try. The walk below stays outside it, so
        // that a failed listing reaches copy_entry or copy_top and is not mistaken for a folder
        // that could not be made.
        made = make_folder(into, name, destination);
    } catch (const fs::filesystem_error& failure) {
        LOG(error) << "Exception" << failure.what();
    }
    if (!made.valid()) {
        // The false returned here passes up through walk and copy_entry at every level, and
        // copy_top then discards the whole tree. It is counted once, here.
        ++failed_;
        return false;
    }
    return walk(source, source_path, made.get(), destination);
}

unique_fd tree_copier::make_folder(int into, const std::string& name, const fs::path& destination) {
    std::error_code failure;
    if (!create_new_folder_at(into, name, failure)) {
        if (failure) {
            throw fs::filesystem_error(
                "Cannot make folder", destination,
                boost::system::error_code(failure.value(), boost::system::system_category()));
        }
        LOG(error) << "Unable to create destination directory" << destination.string();
        return {};
    }
    // Entered without following a link: the name may have been swapped since it was made.
    unique_fd made(::openat(into, name.c_str(), folder_flags));
    if (!made.valid()) throw failure_at("Cannot open the folder made", destination);
    // Taken from the opened descriptor and before anything is copied into the folder, so that a
    // walk that later comes upon this folder from the source side recognises it.
    if (const auto identity = identity_of(made.get())) made_.insert(*identity);
    return made;
}

bool tree_copier::walk(int source, const fs::path& source_path, int destination,
                       const fs::path& destination_path) {
    const walking_through inside(walking_, identity_of(source));
    struct stat status;
    // Noted before the listing, so the status is that of the folder before its entries were read.
    if (::fstat(source, &status) == 0) note(status);
    std::vector<std::string> names;
    if (list_names(source, names)) throw failure_at("Cannot list the folder", source_path);
    // The names were gathered before the first entry is copied; what appears in the source folder
    // afterwards is not picked up by this walk.
    for (const std::string& name : names) {
        if (!copy_entry(source, name, source_path / name, destination, destination_path / name))
            return false;
    }
    // Comes after the entries, because flushing the folder is what puts their names on the disk.
    // Sub-folders have flushed themselves in their own walks by now, so the tree is flushed from
    // the bottom up. A failure is counted but does not stop the walk.
    if (durable_ == durability::on_disk && ::fsync(destination) != 0) {
        LOG(error) << "Cannot put " << destination_path << " on the disk";
        ++failed_;
    }
    return true;
}

// Gives false only when a sub-folder could not be made: that stops the walk of every level.
bool tree_copier::copy_entry(int folder, const std::string& name, const fs::path& entry, int into,
                             const fs::path& target) {
    try {
        struct stat status;
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            throw failure_at("Cannot look at", entry);
        if (S_ISLNK(status.st_mode)) {
            // The result of copy_through_link says whether to go on, not whether the copy was
            // whole, so the count is compared. If failed_ goes from 2 to 3 because one file behind
            // the link failed, the link is not noted. What is noted is the status of the link
            // itself, not of its target.
            const int failed_before = failed_;
            const bool go_on = copy_through_link(folder, name, entry, into, target);
            if (failed_ == failed_before) note(status);
            return go_on;
        }
        if (S_ISDIR(status.st_mode)) {
            unique_fd sub(::openat(folder, name.c_str(), folder_flags));
            if (sub.valid()) return copy_subfolder(std::move(sub), entry, into, target);
            // ELOOP and ENOTDIR mean that the name stopped being a folder after the look above;
            // that is left out like other changed entries. Any other error goes to the catch
            // below.
            if (errno != ELOOP && errno != ENOTDIR) throw failure_at("Cannot open", entry);
            leave_out(entry, "an entry that changed while it was copied");
            return true;
        }
        if (!S_ISREG(status.st_mode)) {
            leave_out(entry, "neither a file nor a folder");
            return true;
        }
        // O_NONBLOCK matters if the name has become a FIFO since it was looked at: a plain open
        // for reading would wait for a writer. The kind is then asked again of the descriptor, and
        // that status, not the earlier one, supplies the mode and the note.
        const unique_fd file(::openat(folder, name.c_str(),
                                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!file.valid() || ::fstat(file.get(), &status) != 0)
            throw failure_at("Cannot open", entry);
        if (!S_ISREG(status.st_mode)) {
            leave_out(entry, "an entry that changed while it was copied");
            return true;
        }
        if (copy_file(file, status, entry, into, target)) note(status);
    } catch (const fs::filesystem_error& failure) {
        // One entry's failure costs one count and the walk goes on with its siblings. The failed
        // listing of a sub-folder ends here as well.
        LOG(error) << failure.what();
        ++failed_;
    }
    return true;
}

// A link is followed by reaching what it leads to without opening it for use (O_PATH) and then
// asking where that really is: only what lies within the shares is opened and copied.
bool tree_copier::copy_through_link(int folder, const std::string& name, const fs::path& entry,
                                    int into, const fs::path& target) {
    // No O_NOFOLLOW here, so the link is followed; a dangling one gives an invalid descriptor and
    // is left out. From here on the steps use this descriptor and not the link's name, so changing
    // the link later does not change what is tested and copied.
    const unique_fd reached(::openat(folder, name.c_str(), O_PATH | O_CLOEXEC));
    struct stat status;
    if (!reached.valid() || ::fstat(reached.get(), &status) != 0 ||
        !(S_ISDIR(status.st_mode) || S_ISREG(status.st_mode))) {
        leave_out(entry, "a link to neither a file nor a folder");
        return true;
    }
    const std::optional<std::string> place = opened_place(reached.get());
    // A place that cannot be told is refused just like one outside the shares.
    if (!place || !shares_.holds_real_place(*place)) {
        leave_out(entry, "a link that leads out of the shares");
        return true;
    }
    if (S_ISDIR(status.st_mode)) {
        // An O_PATH descriptor cannot be listed, so the same folder is opened again for reading
        // through its own ".".
        unique_fd sub(::openat(reached.get(), ".", folder_flags));
        if (!sub.valid()) throw failure_at("Cannot open", entry);
        return copy_subfolder(std::move(sub), entry, into, target);
    }
    std::error_code failure;
    const unique_fd file = open_shared_file(reached, shares_, status, failure);
    if (failure == std::errc::not_supported) {
        leave_out(entry, "an entry that changed while it was copied");
    } else if (failure) {
        throw fs::filesystem_error(
            "Cannot open", entry,
            boost::system::error_code(failure.value(), boost::system::generic_category()));
    } else {
        // The result may be dropped: a failure has raised failed_, which is what copy_entry
        // compares.
        copy_file(file, status, entry, into, target);
    }
    return true;
}

// Owns the source descriptor until the sub-tree is done, so each level of depth keeps its source
// folder and its made folder open together.
bool tree_copier::copy_subfolder(unique_fd source, const fs::path& entry, int into,
                                 const fs::path& target) {
    // If a/b holds a link to a, the walk of a is still on the stack when the link is opened, so
    // the link is left out and the recursion ends. Copying a into a folder below itself is stopped
    // in the same way, through made_.
    if (is_walked_or_made(source.get())) {
        leave_out(entry, "a folder that holds it or the copy itself");
        return true;
    }
    LOG(trace) << "newPath can be " << target;
    return copy_into(source.get(), entry, into, entry_name(target.string()), target);
}

bool tree_copier::copy_file(const unique_fd& source, const struct stat& status,
                            const fs::path& entry, int into, const fs::path& target) {
    // The name is taken exactly: inside the new tree an entry keeps its source name, and a name
    // already taken there is a failure, not a reason to number the copy.
    const file_copy_result copied =
        copy_open_file(source.get(), status.st_mode, into, target, target_name::exact, durable_);
    if (!copied.failure) return true;
    LOG(error) << "Cannot copy " << entry << " to " << copied.target << ": "
               << copied.failure.message();
    ++failed_;
    return false;
}

// Leaving something out counts as a failure, so the tree is reported as not whole even though the
// walk continues.
void tree_copier::leave_out(const fs::path& entry, const char* why) {
    LOG(error) << "Left out of the copy, " << why << ": " << entry;
    ++failed_;
}

bool tree_copier::is_walked_or_made(int folder) const {
    const std::optional<folder_identity> identity = identity_of(folder);
    // A folder that cannot be identified is treated as already walked, since entering it could
    // lead into an endless walk.
    if (!identity) return true;
    return made_.count(*identity) > 0 ||
           std::find(walking_.begin(), walking_.end(), *identity) != walking_.end();
}

}  // namespace

placement placement_of(const fs::path& a, const fs::path& b) {
    const std::optional<std::string> folder = reached_path(a.string());
    const std::optional<std::string> inner = reached_path(b.string());
    // When either place cannot be resolved the answer is the cautious one, inside, so a caller
    // that refuses inside does not start a copy it cannot judge.
    if (!folder || !inner) return placement::inside;
    // Asked before the holding test, so that a folder compared with itself gives same: /v/x with
    // /v/x is same, /v/x with /v/x/y is inside, and the reverse order of those two is apart.
    if (*folder == *inner) return placement::same;
    return share_folder_holds(*folder, *inner) ? placement::inside : placement::apart;
}

// Also true when both are the same folder or when one of them cannot be resolved.
bool is_subfolder(fs::path a, fs::path b) { return placement_of(a, b) != placement::apart; }

folder_copy_result copy_open_folder(int source, const fs::path& source_path, int into,
                                    const fs::path& destination, durability durable,
                                    share_check& shares, copied_entries* noted) {
    // A new copier for each call, so the stack, the set of made folders and the count start empty
    // and are not shared between threads.
    tree_copier copier(durable, shares, noted);
    folder_copy_result result;
    // walked can be true while failed is above zero: without noted, a tree with entries left out
    // still gets its name. A caller that needs a whole copy has to look at both.
    result.walked = copier.copy_top(source, source_path, into, destination);
    result.failed = copier.failed();
    return result;
}

}  // namespace HVS
