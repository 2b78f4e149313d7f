#pragma once
// What a session's creation leaves when the creator is killed part of the way (the out-of-memory
// killer on a small router): a token file, its token in plain text, whose segment never came into
// place, and that segment's unfinished copy under its temporary name, 64 KiB of memory until the
// device restarts.

/// Removes each token file (a plain file) in the open token folder `folder` whose segment is not
/// in place, with the unfinished copy of that segment. Such a session could never prove a request.
/// Call it holding the folder's lock, so that no creation is under way. What cannot be removed has
/// an error record, and the next opening of the folder tries again.
void remove_unfinished_sessions(int folder);
