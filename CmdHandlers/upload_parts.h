#pragma once
// The parts of one upload stream and what each does, fed with the multipart parser's events.
// A part's kind comes from the name of its "content-disposition" header:
//
//   "path"         its text becomes the current folder
//   "file"         its bytes go to a new file: the current folder text followed by `filename=`
//   "zerofile"     its text names an empty file made in the current folder at the part's end
//   "emptyfolder"  its text becomes the current folder, which is made at the part's end
//   "fileinfo"     its text's `lastmodified=` time is logged at the part's end
//
// Parts of any other name are read and ignored. Header names and values that the parser hands
// over in pieces are joined first, and a part's headers act when its header block ends, so
// nothing depends on where the stream's chunks end.
//
// One stream, one thread. Each event returns 0 to let parsing go on; non-zero stops the stream
// (after its error record), and from then on `has_failed` is true. Errors of the file system
// leave the events as exceptions: the caller stops the stream for them (`fail`).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CmdHandlers/upload_file.h"
#include "CmdHandlers/upload_targets.h"

enum part_kind { PART_NONE, PART_PATH, PART_FILE, PART_FILEINFO, PART_EMPTYFOLDER, PART_ZEROFILE };

class upload_parts {
  public:
    /// File bytes are staged in a buffer of `buffer_size` bytes between writes.
    explicit upload_parts(std::uint32_t buffer_size);

    int read_header_name(const char* at, std::size_t length);
    int read_header_value(const char* at, std::size_t length);
    int headers_complete();
    int par_data(const char* at, std::size_t length);
    int part_data_end();

    /// The start of one parse step, whose events come from `chunk`.
    void begin_step(const char* chunk, std::size_t length);
    /// The end of one parse step: writes the file bytes pending from it. False after a lost
    /// write, which stops the stream.
    bool end_step();
    /// The stream is over: a file still being written gets an error record and is closed and
    /// named with the bytes that arrived (removed instead when they could not all be written).
    void end_stream();

    void fail() { failed = true; }
    bool has_failed() const { return failed; }

  private:
    int stop();
    // Ends the header line read so far; a content-disposition is kept for the block's end.
    void take_header();
    void run_disposition(const std::string& value);
    // Appends a piece to a text held in memory, unless the piece and the `held` bytes of its
    // kind would pass the limit; that stops the stream.
    int append_text(std::string& text, std::size_t held, const char* at, std::size_t length,
                    const char* what);
    int append_text(std::string& text, const char* at, std::size_t length);
    int process_path_command(std::string_view value);
    int process_file_command(std::string_view value);
    int process_fileinfo_command(std::string_view value);
    int process_zerofile_command(std::string_view value);
    int process_emptyfolder_command(std::string_view value);

    std::string header_name;
    std::string header_value;
    bool reading_value = false;             // header_value holds the pieces of header_name's value
    std::vector<std::string> dispositions;  // of the header block being read, in order
    std::size_t held_dispositions = 0;      // their bytes, counted toward the header limit
    std::string folder;                     // kept from part to part
    std::string file_name;
    std::string file_info;
    upload_file output;      // open from a "file" part's header to its end
    upload_targets targets;  // with the one share listing of the stream
    part_kind kind = PART_NONE;
    bool failed = false;
};
