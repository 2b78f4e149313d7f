#pragma once
// What another user of a shared folder can put under a name before the agent writes there as
// root, for the tests of the agent's own files in such folders.

#include <functional>
#include <string>
#include <vector>

struct planted_entry {
    const char* what;
    /// Puts the entry at `at`; 0 or -1 as the system call gives.
    std::function<int(const std::string& at)> plant;
};

/// A link to `victim`, a link to the missing `missing`, a second name of `victim`, a pipe and a
/// folder. Writing through any of them would change `victim`, make `missing` or hang.
std::vector<planted_entry> planted_entries(const std::string& victim, const std::string& missing);
