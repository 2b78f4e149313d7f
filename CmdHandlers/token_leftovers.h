#pragma once
// What a session's creation leaves when the creator is killed part of the way (the out-of-memory
// killer on a small router): a token file whose segment never came into place, and that
// segment's unfinished copy under its temporary name, 64 KiB of memory until the device restarts.

/// Removes the unfinished copy of the segment of each token file in the open token folder
/// `folder` whose segment is not in place. The token file stays: a check passes it over at once,
/// and it goes when it expires, as any session without its segment does. Call it holding the
/// folder's lock, so that no creation is under way. A copy that cannot be removed has an error
/// record, and the next opening of the folder tries again.
void remove_unfinished_segments(int folder);
