#pragma once
// Checking the records that device operations write, word for word and in the order of their
// steps, each check in a process of its own whose records are captured from its first one.

#include <functional>
#include <string>
#include <vector>

#include "tests/support/scratch_router.h"

/// Record messages: what follows the level prefix of each record line.
using messages = std::vector<std::string>;

/// Runs `work` on a fresh scratch router in a process of its own, and fails the test unless
/// every message that `work` gives back was written, exactly and in that order (others may come
/// in between). What is missing is shown with the test's failure.
void run_apart(const std::function<messages(const ScratchRouter&)>& work);
