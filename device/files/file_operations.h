#pragma once
// The file operations of the PVL file commands: rename, remove, copy, move, make a folder.
//
// Every operation asks the share test (`share_check`: the shares listed once per operation) about
// each path that it reads, lists, writes, creates or removes, and touches nothing that fails it;
// the requester's own rights are settled before a command gets here. Entry names are joined to
// their folder by `join`; a name that comes out at or above its folder ("", ".", "x/..", "..") or
// holds a NUL byte is refused like a path outside the shares. Nothing existing is ever replaced:
// copies and moves take a free name (the scheme of `free_path_in`, looked for in the opened
// destination folder), and a rename onto a taken name fails.
// A rename, a removal, a copy, a move and a new folder act in their folders as they were opened
// and found in a share (`open_shared_folder`) and reach what lies below only relative to those
// folders; a removal never follows a link in the tree it removes, and a copy follows one only to
// what really opens within the shares: a folder swapped for a link after the share test carries
// none of them out of the shares. A copied file or folder tree is made under a temporary name
// beside its target (`temporary_name`) and gets its name only when whole, so no one sees half a
// copy under it; a copy or a move first removes from its folders what a process killed on the
// way left under such names.
//
// No state, no lock: any number of operations may run at once on any threads. Failures are
// results and error records; where a line below says "throws", a
// `boost::filesystem::filesystem_error` reaches the caller, with the work done before it kept.
// Every operation throws when the kind of an entry cannot be examined for another reason than
// its absence.

#include <list>
#include <string>

namespace HVS {

/// Gives the entry at `old_path` the name `new_name` in the same folder. False when `new_name` is
/// not one plain name (see `is_plain_name`), either place is outside the shares, `old_path` is or
/// holds a share's folder, nothing is at `old_path`, something is at the new place, or the rename
/// fails.
bool rename_file(const std::string& old_path, const std::string& new_name);

/// Removes each entry of `names` in `folder`: a folder with everything in it (links in it are
/// removed, never followed), anything else by itself; names of missing entries are passed over.
/// 0 when the folder lies outside the shares; -1 when it is missing. 0 at once, with the entries
/// before it removed and those after it untouched, for a name outside the shares or one that is
/// or holds a share's folder; 0 also when any removal failed (the other names are still
/// handled). 1 when every entry was removed.
int delete_files(const std::list<std::string>& names, const std::string& folder);

/// Copies each entry of `names` in `source` into `destination` under a free name: a file before
/// its extension ("a (1).txt"), a folder tree after its name ("a (1)"). A folder whose copy would
/// land on itself (copied into the folder that holds it) is passed over. 0 when a folder lies
/// outside the shares; -1 when one is missing. 0 at once for an entry or a file's destination
/// outside the shares. 0 also when any
/// entry was not copied whole: a file copy that failed (nothing stands under its name), a tree with
/// entries left out or failed, a folder to be copied into its own subtree; the other names are
/// still handled. 1 otherwise. Throws when the listing of a folder named in `names` cannot be read.
int copy_files(const std::list<std::string>& names, const std::string& source,
               const std::string& destination);

/// Moves each entry of `names` in `source` into `destination` under a free name (the file scheme,
/// also for folders). Between volumes the entry is copied from its folder as it was opened,
/// flushed to the disk and only then removed from that same folder (a folder under a temporary
/// name, so that a removal cut short leaves nothing under its name); when the copy is not whole
/// the source stays and nothing of the copy is left. False when a folder lies outside the shares
/// or is missing, and false at once for a place outside the shares, an entry that is or holds a
/// share's folder, or a failed rename (nothing is replaced: a name taken meanwhile passes to the
/// next free one). False also, after the other names, when an entry could not be moved between
/// volumes. True otherwise.
bool move_files(const std::list<std::string>& names, const std::string& source,
                const std::string& destination);

/// Makes the one folder `path` (its parent must exist). False when its parent is outside the
/// shares or the path holds a NUL byte, and false without a record when a folder is already
/// there. Throws for every other failure: a missing parent, another kind of entry at `path`, no
/// rights, a read-only volume.
bool create_directory(const std::string& path);

/// The device makes no previews: always "", whatever the arguments.
std::string get_preview(const std::string& path, const std::string& width,
                        const std::string& height);

}  // namespace HVS
