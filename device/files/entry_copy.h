#pragma once
// The copy of a list of entries behind `copy_files`, which the move between volumes reuses.

#include <boost/filesystem/path.hpp>
#include <list>
#include <string>

#include "device/files/file_copy.h"
#include "device/files/free_names.h"
#include "device/files/tree_removal.h"
#include "device/shares/share_check.h"

namespace HVS {

/// How a copy of entries went. The folders exist when this is asked for.
struct entry_copy_result {
    bool refused = false;  ///< stopped at a place outside the shares; later names not looked at
    int failed = 0;        ///< entries (and entries within trees) not copied whole
    int passed_over = 0;   ///< folders left where they are: they would land on themselves
    int copied = 0;        ///< named entries copied whole
};

/// `copy_files` without its folder checks and with the tally that it sums up; see there. With
/// `durability::on_disk` every file and folder made is on the disk when it returns, except the
/// new names in `destination` itself, which the caller flushes. `shares` answers every share
/// test of the copy.
entry_copy_result copy_entries(const std::list<std::string>& names, const std::string& source,
                               const std::string& destination, durability durable,
                               share_check& shares);

/// Copies the one entry `entry`, which has passed the share test, to `target` as `copy_entries`
/// copies an entry, adding to `result`. `folder` is the entry's folder and `into` the target's,
/// both opened once and found in shares (`open_shared_folder`): the entry is reached from
/// `folder` by its last name alone, and everything made is made in `into`, so that neither
/// reaches elsewhere through a folder swapped since. A link as the entry is followed, and what it
/// opens must lie in a share. With `noted`, what was copied whole is noted there as
/// `copy_open_folder` notes it: the file copied as its open descriptor stood before it was read,
/// a link as the entry as the link itself, one entry each. With `free_names`, the search for the
/// free name goes on where the operation's last search for the same name stopped. Safe on any
/// thread; throws as `copy_files` does.
void copy_entry_at(int folder, const boost::filesystem::path& entry, int into,
                   const boost::filesystem::path& target, durability durable, share_check& shares,
                   entry_copy_result& result, copied_entries* noted = nullptr,
                   free_name_memory* free_names = nullptr);

}  // namespace HVS
