#pragma once
// The names in an open folder, read without following anything.

#include <string>
#include <system_error>
#include <vector>

namespace HVS {

/// Appends the names in the open folder `folder` to `names`, read to the end of the listing
/// ("." and ".." left out), in the order the file system lists them. Reads from a descriptor of
/// its own, so `folder` keeps its place. Gives the failure of the listing; `names` then holds
/// what was read before it. Safe on any thread.
[[nodiscard]] std::error_code list_names(int folder, std::vector<std::string>& names);

}  // namespace HVS
