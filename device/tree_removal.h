#pragma once
// Removing an entry with all it holds, never through a link.

#include <string>
#include <system_error>

namespace HVS {

/// Removes the entry `name` of the open folder `folder`: a folder with everything in it, anything
/// else (a link included) by itself. Works only relative to open folders and never follows a
/// link, also one swapped in for a folder while the removal runs: such a link is removed itself.
/// `name` must be one plain name (see `is_plain_name`); any other fails with `invalid_argument`
/// and removes nothing. Goes on past an entry that cannot be removed and gives the
/// first failure; empty when everything went. Safe on any thread.
[[nodiscard]] std::error_code remove_entry_at(int folder, const std::string& name);

}  // namespace HVS
