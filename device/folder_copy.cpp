/*
 * Copies a folder tree into a newly made folder, entry by entry, and tells how two paths lie to
 * each other. For each folder, copy makes the destination and then walks the source, and a
 * sub-folder met on the walk goes back into copy. One tree_copier serves the whole recursion, so
 * the failure count and the folders walked and made are shared by all levels. A file that fails or
 * an entry left out is counted and passed over, while a folder that cannot be made ends the whole
 * walk.
 */
#include "device/folder_copy.h"

#include <sys/stat.h>

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "device/free_names.h"
#include "device/lexical_paths.h"
#include "device/new_folder.h"
#include "device/reached_path.h"

namespace fs = boost::filesystem;

namespace HVS {
namespace {

using folder_identity = std::pair<dev_t, ino_t>;

// Follows links, so a link to a folder gives the identity of the folder it leads to, whatever path
// reached it.
std::optional<folder_identity> identity_of(const fs::path& folder) {
    struct stat status;
    if (::stat(folder.c_str(), &status) != 0) return std::nullopt;
    return folder_identity{status.st_dev, status.st_ino};
}

// One copy of one tree. It knows the source folders that it is inside and the folders that it
// made, so that neither a link back up nor the copy itself is ever walked again.
class tree_copier {
  public:
    tree_copier(durability durable, share_check& shares) : durable_(durable), shares_(shares) {}

    bool copy(const fs::path& source, const fs::path& destination);
    int failed() const { return failed_; }

  private:
    std::optional<fs::path> prepare(const fs::path& source, fs::path destination);
    std::optional<fs::path> make_destination(const fs::path& source, fs::path destination);
    bool walk(const fs::path& source, const fs::path& destination);
    bool copy_entry(const fs::path& entry, const fs::path& target);
    bool copy_subfolder(const fs::path& entry, const fs::path& target);
    void copy_file(const fs::path& entry, const fs::path& target);
    void leave_out(const fs::path& entry, const char* why);
    bool is_walked_or_made(const fs::path& folder) const;

    durability durable_;
    share_check& shares_;
    // A stack: the source folders from the top of the tree down to the one being listed now.
    std::vector<folder_identity> walking_;
    // Only grows, since a folder made early can still be met much later in the walk.
    std::set<folder_identity> made_;
    int failed_ = 0;
};

// A folder that could not be made is counted here once; the levels above only pass the false on.
bool tree_copier::copy(const fs::path& source, const fs::path& destination) {
    const std::optional<fs::path> made = prepare(source, destination);
    if (!made) {
        ++failed_;
        return false;
    }
    return walk(source, *made);
}

std::optional<fs::path> tree_copier::prepare(const fs::path& source, fs::path destination) {
    try {
        return make_destination(source, std::move(destination));
    } catch (const fs::filesystem_error& failure) {
        LOG(error) << "Exception" << failure.what();
        return std::nullopt;
    }
}

std::optional<fs::path> tree_copier::make_destination(const fs::path& source,
                                                      fs::path destination) {
    if (!fs::is_directory(source)) {
        LOG(error) << "Source directory " << source.string()
                   << " does not exist or is not a directory.";
        return std::nullopt;
    }
    // An existing destination is never merged into: when "a" is taken, the copy goes to "a (1)".
    // The caller must go on with the path returned, not the one it asked for.
    destination = get_not_exist_path(destination, true);
    LOG(trace) << "newPath can be " << destination;
    if (!shares_.holds(destination.parent_path().string())) {
        LOG(error) << "Cannot copy file - destionation path " << destination.parent_path()
                   << " has no read permissions";
        return std::nullopt;
    }
    // Made in its folder as it was opened and found in a share, like every file of the copy.
    if (!create_new_folder_in_share(destination, shares_)) {
        LOG(error) << "Unable to create destination directory" << destination.string();
        return std::nullopt;
    }
    // Noted before the walk starts. Copying /v/a to /v/a/b makes b inside the source, and the
    // listing of /v/a then meets b and leaves it out instead of descending without end.
    if (const auto made = identity_of(destination)) made_.insert(*made);
    return destination;
}

// Marks a source folder as being walked for as long as its walk lasts, however it ends.
class walking_through {
  public:
    walking_through(std::vector<folder_identity>& walking, std::optional<folder_identity> folder)
        : walking_(walking), pushed_(folder.has_value()) {
        // Without an identity nothing is pushed, and pushed_ keeps the destructor from popping the
        // folder of an outer level.
        if (pushed_) walking_.push_back(*folder);
    }
    ~walking_through() {
        if (pushed_) walking_.pop_back();
    }
    walking_through(const walking_through&) = delete;
    walking_through& operator=(const walking_through&) = delete;

  private:
    std::vector<folder_identity>& walking_;
    bool pushed_;
};

bool tree_copier::walk(const fs::path& source, const fs::path& destination) {
    const walking_through inside(walking_, identity_of(source));
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
        if (!copy_entry(entry.path(), destination / entry.path().filename())) return false;
    }
    // Flushed after the loop, when the names of all entries are in the folder. A failure counts
    // but does not stop the walk.
    if (durable_ == durability::on_disk && flush_folder(destination)) ++failed_;
    return true;
}

// Gives false only when a sub-folder could not be made: that stops the walk of every level.
bool tree_copier::copy_entry(const fs::path& entry, const fs::path& target) {
    try {
        // Looks at the link itself, while the status below follows it: a link that stays within
        // the shares is copied as the file or folder it leads to.
        if (fs::is_symlink(fs::symlink_status(entry)) && !shares_.holds(entry.string())) {
            leave_out(entry, "a link that leads out of the shares");
            return true;
        }
        const fs::file_status status = fs::status(entry);
        if (fs::is_directory(status)) return copy_subfolder(entry, target);
        if (fs::is_regular_file(status)) {
            copy_file(entry, target);
        } else {
            leave_out(entry, "neither a file nor a folder");
        }
    } catch (const fs::filesystem_error& failure) {
        // Also catches what the walk of a sub-folder throws, such as a listing that fails: that
        // counts once, and the siblings still get their turn.
        LOG(error) << failure.what();
        ++failed_;
    }
    return true;
}

bool tree_copier::copy_subfolder(const fs::path& entry, const fs::path& target) {
    // With a link /a/b/up to /a, the stack holds /a and /a/b when "up" is met; its identity is
    // that of /a, so it is left out.
    if (is_walked_or_made(entry)) {
        leave_out(entry, "a folder that holds it or the copy itself");
        return true;
    }
    return copy(entry, target);
}

void tree_copier::copy_file(const fs::path& entry, const fs::path& target) {
    const file_copy_result copied =
        copy_regular_file(entry, target, target_name::exact, durable_, &shares_);
    if (!copied.failure) return;
    LOG(error) << "Cannot copy " << entry << " to " << copied.target << ": "
               << copied.failure.message();
    ++failed_;
}

void tree_copier::leave_out(const fs::path& entry, const char* why) {
    LOG(error) << "Left out of the copy, " << why << ": " << entry;
    ++failed_;
}

bool tree_copier::is_walked_or_made(const fs::path& folder) const {
    const std::optional<folder_identity> identity = identity_of(folder);
    // A folder that cannot be identified could not be recognised when met again, so it is not
    // entered.
    if (!identity) return true;
    return made_.count(*identity) > 0 ||
           std::find(walking_.begin(), walking_.end(), *identity) != walking_.end();
}

}  // namespace

placement placement_of(const fs::path& a, const fs::path& b) {
    const std::optional<std::string> folder = reached_path(a.string());
    const std::optional<std::string> inner = reached_path(b.string());
    // A path that cannot be resolved counts as inside, so that is_subfolder answers true in doubt.
    if (!folder || !inner) return placement::inside;
    if (*folder == *inner) return placement::same;
    // One direction only: /v/music and /v/music/x give inside, the same two swapped give apart.
    return share_folder_holds(*folder, *inner) ? placement::inside : placement::apart;
}

bool is_subfolder(fs::path a, fs::path b) { return placement_of(a, b) != placement::apart; }

folder_copy_result copy_folder_recursive(const fs::path& source, const fs::path& destination,
                                         durability durable, share_check& shares) {
    tree_copier copier(durable, shares);
    folder_copy_result result;
    // True here can still come with failures counted below, so only both fields together tell of a
    // full copy.
    result.walked = copier.copy(source, destination);
    result.failed = copier.failed();
    return result;
}

}  // namespace HVS
