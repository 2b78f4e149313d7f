#pragma once
// The streaming writer of one multipart upload into the device's shares: a "path" part sets the
// target folder, "file" parts carry files, "zerofile" and "emptyfolder" parts name empty files
// and folders to make, a "fileinfo" part a time that is logged (CmdHandlers/upload_parts.h).
// Every place lies in a share and nothing existing is replaced: a taken name gets the first free
// numbered variant.
//
// Fed with the stream's chunks in order; the files written do not depend on where the chunks
// end. Once the stream has failed (a byte the multipart grammar refuses, a lost write, an error
// of the file system, a header or part text above 64 KiB, a part's content-dispositions counted
// with the header being read), nothing more of it is written: the failure gets an error record
// and later chunks are dropped. The bytes of a file that arrived before stay in it.
//
// Not polymorphic and not copyable; one thread at a time. A Transaction may own one
// (Transaction::set_downloader) and deletes it with itself. The destructor throws nothing; a
// stream that ended inside a file gets an error record there, and the file is closed and named.

#include <cstdint>
#include <string>

struct multipart_parser;
class upload_parts;

class fs_downloader {
  public:
    /// A writer for a stream of `content_type` (its boundary parameter, quoted or not, frames
    /// the parts), staging file bytes in a buffer of `buffer_size` bytes: the size of the chunks
    /// to come keeps the writes few. Throws std::bad_alloc when memory cannot be had.
    fs_downloader(const std::string& content_type, uint32_t buffer_size);
    ~fs_downloader();

    fs_downloader(const fs_downloader&) = delete;
    fs_downloader& operator=(const fs_downloader&) = delete;

    /// Parses the next `length` bytes of the stream and writes what they carry. Gives `length`
    /// when all were accepted, the offset of a byte that the grammar refused, or -1 after a lost
    /// write, a caught error or a text too long, and for every chunk once the stream has failed.
    int parse_data(const char* data, int32_t length);

  private:
    // Both owned. Plain pointers keep this header, which the pipeline includes, free of them.
    multipart_parser* parser = nullptr;
    upload_parts* parts = nullptr;
    bool stopped = false;
};
