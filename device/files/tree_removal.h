#pragma once
// Removing an entry with all it holds, never through a link; and removing only what a copy took.

#include <sys/stat.h>

#include <map>
#include <string>
#include <system_error>
#include <utility>

namespace HVS {

/// Removes the entry `name` of the open folder `folder`: a folder with everything in it, anything
/// else (a link included) by itself. Works only relative to open folders and never follows a
/// link, also one swapped in for a folder while the removal runs: such a link is removed itself.
/// `name` must be one plain name (see `is_plain_name`); any other fails with `invalid_argument`
/// and removes nothing. Goes on past an entry that cannot be removed and gives the
/// first failure; empty when everything went. Safe on any thread.
[[nodiscard]] std::error_code remove_entry_at(int folder, const std::string& name);

/// The entries that a copy took, each as it was when the copy read it: its device and inode and,
/// but for a folder, its size and modification time. One small entry (a few dozen bytes) per file,
/// folder and link copied. Not shared between threads.
class copied_entries {
  public:
    /// Notes the entry whose status `status` is (of the descriptor the copy read, or for a link of
    /// the link itself).
    void note(const struct stat& status);
    /// Whether `status` is an entry noted, unchanged since it was noted.
    bool holds_unchanged(const struct stat& status) const;

  private:
    struct state {
        off_t size;
        struct timespec modified;
    };
    std::map<std::pair<dev_t, ino_t>, state> noted_;
};

/// Removes the entry `name` of the open folder `folder` as far as `copied` holds it, as
/// `remove_entry_at` does otherwise: a file or link only when it is an entry noted and unchanged
/// since, a folder only when it was noted and is empty once its content was so removed. Whatever
/// stays gets an error record naming it (`shown_as` is how `name` is named there). Gives
/// `directory_not_empty` when anything stayed for being new or changed, another failure when an
/// entry could not be removed, empty when everything went. Safe on any thread.
[[nodiscard]] std::error_code remove_copied_entry_at(int folder, const std::string& name,
                                                     const copied_entries& copied,
                                                     const std::string& shown_as);

}  // namespace HVS
