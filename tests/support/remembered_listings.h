#pragma once
// The router's listing tools, answering from memory: the share check lists the shares, users and
// volumes at every call, so that tests and fuzz targets that upload many times run the stand-in
// tools' shell scripts far less.

#include <string>

#include "tests/support/scratch_router.h"

/// Replaces the share, user and volume listings of `router` by tools that print what the
/// stand-ins print now; later changes to the router's shares or users are not seen by them.
/// When `runs_file` is given, each run appends the tool's name and a line break to that file.
void answer_listings_from_memory(const ScratchRouter& router, const std::string& runs_file = "");
