#pragma once
// Uploads into the device's shares.

#include <qvagent/export.h>

#include <cstdint>
#include <string>

/// Reads `length` bytes of a multipart upload from standard input and writes its parts into the
/// shares (files, empty files, folders; nothing existing is replaced). `content_type` is the
/// body's, with its boundary parameter. Never reads more than `length` bytes; nothing for a
/// `length` of 0 or less. Reads the descriptor of standard input directly (nothing of the body
/// may wait in its stdio buffer). A pipe or socket is read each time for what has arrived, up to
/// 2 MiB, which is parsed and written before the next read: two buffers of 2 MiB. A regular
/// file is read 2 MiB at a time on a thread of its own while the chunk before is parsed and
/// written: three buffers of 2 MiB (where no thread can be started, it is read as a pipe is).
/// The outcome shows only on the device's storage and in the log: a stream that ends early, a
/// read error, and the first piece that the writer refuses each get a record (once the writer
/// has stopped it refuses all the rest, which is read to its end unrecorded). Throws only when its
/// buffers cannot be had. Uses the process's standard input: one call at a time per process.
QVAGENT_API void upload_from_stdin(const std::string& content_type, int64_t length);
