#pragma once
// The hidden names under which the agent makes what is not whole yet (a file or folder being
// copied, a moved folder being removed), and the removal of those that a process killed on the
// way left behind.
//
// A temporary name is ".qvagent-", the tag of the boot, the maker's process id and its start time
// (in clock ticks since the boot), "-", random letters, "." and the start of the final name:
// ".qvagent-1f0c9a2e-4107-83321-Xq3b9T.song.bin". Pid and start time tell the maker apart from a
// later process that got the same pid, the boot tag from a process of an earlier boot (a router
// boots the same way each time, so its processes get the same pids and times again).

#include <string>
#include <system_error>

#include "device/shares/share_check.h"

namespace HVS {

/// A fresh temporary name of this process for an entry to be named `final_name` (its start is
/// kept, cut short to leave the whole name within 255 bytes). Fails (empty name, `failure` set)
/// only when the process cannot learn its own start time or boot, as without /proc: what it makes
/// then could never be told from a live process's. Safe on any thread.
[[nodiscard]] std::string temporary_name(const std::string& final_name, std::error_code& failure);

/// True when `name` is a temporary name whose maker is gone: a process of an earlier boot, or no
/// process with its pid and start time now. False for every other name, and whenever the maker
/// cannot be judged (an unreadable /proc), so that nothing of a live process is ever taken.
bool is_stale_temporary(const std::string& name);

/// Removes from the open folder `folder` every entry under a stale temporary name, a folder with
/// all it holds (never following a link), and every stale placeholder claim with the placeholder
/// it still claims (`remove_stale_claim`). An entry that cannot be removed, or a listing that
/// fails, gets an error record naming it (`shown_as` is how the folder is named there); nothing
/// else is touched. One listing of the folder. Safe on any thread.
void remove_stale_temporaries(int folder, const std::string& shown_as);

/// The same for the folder `folder` as it opens and is found in a share (`open_shared_folder`);
/// a folder that cannot be opened so is left alone.
void remove_stale_temporaries_in(const std::string& folder, share_check& shares);

}  // namespace HVS
