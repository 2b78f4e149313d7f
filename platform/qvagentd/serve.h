#pragma once
// The serving loop of qvagentd.

/// Hands every line of standard input, as a remote request string, to the library's remote
/// dispatcher (empty lines are passed over). At end of input, or when SIGTERM arrives, it reads
/// no more and waits until every request handed over has been answered, then returns 0. With
/// `as_daemon` it first lifts the core-dump limit, becomes a daemon and writes the pid file;
/// returns 1, after a line on standard error, when it cannot become a daemon or write the file.
/// Call it on the main thread before anything else of the library runs.
int serve(bool as_daemon);
