#pragma once
// The sockets of the reply posts under way. When the process ends, the worker pool cuts them, so
// that a post to a cloud that keeps silent does not hold its worker past the pool's end.
//
// Thread-safe. What it keeps is never destroyed: a worker may still close its socket while the
// process runs its exit handlers.

#include <curl/curl.h>

/// Has the post on `curl` open and close its sockets here.
[[nodiscard]] CURLcode watch_post_sockets(CURL* curl);

/// Shuts every socket of a post under way down, and refuses sockets to every later post, for the
/// rest of the process: such a post fails as a post to a closed port does.
void cut_reply_posts();
