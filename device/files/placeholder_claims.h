#pragma once
// Claims on the empty placeholders of the rename fallback, so that a placeholder that a process
// killed on the way left under a final name is known for what it is and removed.
//
// Where a volume has neither the rename that replaces nothing nor hard links, a name is taken
// with an empty placeholder, and the entry is renamed over it. Before the placeholder is made, a
// claim is made beside it: an empty hidden file ".qvagent-claim-", then the maker's boot, process
// id, start time and random letters as a temporary name has them, ".", the inode of the entry to
// be renamed, "." and the final name. The claim goes once the rename is done or undone. A claim
// whose maker is gone tells that its final name may hold a placeholder.

#include <sys/types.h>

#include <string>
#include <system_error>

namespace HVS {

/// Makes in the open folder `folder` a claim for a placeholder under `final_name` (one plain
/// name) that the entry of inode `source` will be renamed over; gives the claim's name. Gives ""
/// with no failure when `final_name` is a temporary name, which needs no claim, or too long for
/// a claim to name it whole: the placeholder then goes unclaimed. Fails (`failure` set, nothing
/// left) when the claim cannot be made. Safe on any thread.
[[nodiscard]] std::string claim_placeholder(int folder, const std::string& final_name, ino_t source,
                                            std::error_code& failure);

/// Removes the claim `claim` of the open folder `folder`; one that cannot be removed gets an
/// error record naming it, and is removed later as a stale claim.
void drop_claim(int folder, const std::string& claim);

/// When `name` is a claim in the open folder `folder` whose maker is gone, removes the
/// placeholder that it claims, if it is still there (an empty file or folder, not the entry that
/// was renamed over it, made within seconds after the claim), and then the claim; true when `name`
/// is such a claim. Anything that cannot be removed gets an error record (`shown_as` names the
/// folder). Safe on any thread.
bool remove_stale_claim(int folder, const std::string& name, const std::string& shown_as);

}  // namespace HVS
