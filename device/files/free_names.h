#pragma once
// Free names for new entries: no file operation or upload replaces what is already there.

#include <boost/filesystem/path.hpp>
#include <map>
#include <string>
#include <utility>

namespace HVS {

/// Where the free-name searches of one operation stopped, by the name looked for and its scheme,
/// so that one operation that makes many entries of one name looks at each numbered name about
/// once, not at all of them again for every entry. Only names once found taken are skipped
/// later: every name given out is looked at first. Belongs to one operation on one thread.
class free_name_memory {
  public:
    /// The number to go on from for `path` in its scheme; 0 when it was never found taken.
    int resumed_at(const boost::filesystem::path& path, bool is_folder) const;
    void stopped_at(const boost::filesystem::path& path, bool is_folder, int number);

  private:
    std::map<std::pair<std::string, bool>, int> stopped_;
};

/// Returns `path` when nothing is there, else its first free numbered variant, counting N from 1:
/// a folder (`is_folder` true) gets " (N)" after its whole name ("Photos.2019 (1)"), anything
/// else before its extension ("report (1).pdf", ".profile" gives " (1).profile"). A final "/"
/// belongs to no name: "a/" gives "a (1)". The variant always lies beside `path`. Anything at a
/// name makes it taken, a dangling symbolic link too. Every name is looked up in the open folder
/// `folder`, the folder of `path` as it was opened, never through the path: a folder on the way
/// swapped since it was opened cannot make a name look free or taken. With `memory`, a search for
/// a name that an earlier search of the operation found taken goes on from the number where that
/// one stopped (looked at again, since its entry may not have been made). Creates nothing, so a
/// concurrent creator may take the name before the caller does: create it with a call that never
/// replaces. Writes a trace record per candidate. Throws `boost::filesystem::filesystem_error`
/// when a name cannot be examined for another reason than its absence.
boost::filesystem::path free_path_in(int folder, const boost::filesystem::path& path,
                                     bool is_folder, free_name_memory* memory = nullptr);

}  // namespace HVS
