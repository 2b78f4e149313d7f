#pragma once
// The names in an open folder, read without following anything.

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

}  // namespace HVS
