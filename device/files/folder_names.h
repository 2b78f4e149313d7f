#pragma once
// The names in an open folder and what stands under them, read without following anything.

#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace HVS {

/// Appends the names in the open folder `folder` to `names`, read to the end of the listing
/// ("." and ".." left out), in the order the file system lists them, also when the descriptor
/// was listed before. Gives the failure of the listing; `names` then holds what was read before
/// it. Safe on any thread, but for listings of one descriptor at once: they share its position.
[[nodiscard]] std::error_code list_names(int folder, std::vector<std::string>& names);

/// As `list_names`, keeping only the names for which `wanted` holds: memory for those alone,
/// whatever the size of the folder.
[[nodiscard]] std::error_code list_names_if(int folder, std::vector<std::string>& names,
                                            const std::function<bool(const char*)>& wanted);

/// Whether anything stands under `name` in the open folder `folder`, a dangling symbolic link
/// too; true also when the name cannot be looked at for another reason than its absence. Safe on
/// any thread.
bool is_taken_at(int folder, const std::string& name);

/// Whether a plain file stands under `name` in the open folder `folder`, looked at without
/// following a link; false also when it cannot be looked at. Safe on any thread.
bool is_plain_file_at(int folder, const std::string& name);

}  // namespace HVS
