#pragma once
// The file that one "file" part of an upload is written to. The parser hands over a body's bytes
// in the chunk being parsed as one piece (or as pieces that follow one another), and those are
// written as one run straight from the chunk. Pieces from elsewhere (bytes that the parser held
// back at the end of the previous chunk) are copied into a staging buffer. Either way the bytes
// reach the file in order, at the latest when the step or the file ends.
//
// One owner, one thread. Failures are results, each with its error record; nothing throws.

#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <memory>

#include "device/new_file.h"

class upload_file {
  public:
    /// A closed file with a staging buffer of `capacity` bytes.
    explicit upload_file(std::uint32_t capacity);

    bool is_open() const { return fd.valid(); }
    const boost::filesystem::path& path() const { return name; }

    /// Takes over a newly created file (`made.fd` valid) and the folder it was made in; any bytes
    /// pending before are dropped.
    void open(HVS::new_file made);

    /// The chunk that the next pieces come from, valid until `flush`, which the caller runs
    /// before the chunk goes.
    void begin_step(const char* chunk, std::size_t length);

    /// Adds a body piece. A piece that does not fit behind the staged bytes has those written
    /// first, and one larger than the whole buffer is written at once. False after a lost write.
    bool add(const char* at, std::size_t length);

    /// Writes the pending bytes. False after a lost write ("bad bit is set in output file. Stop
    /// uploading."), with the file left open and the pending bytes dropped.
    bool flush();

    /// Writes the staged bytes and closes the file; false after a lost write or a failed close,
    /// each with an error record. The file is closed afterwards in every case.
    bool close();

    /// Closes the file and removes it from the folder it was made in (not by its path, which a
    /// folder swapped for a link since would lead elsewhere): after a lost write it would pass
    /// for the whole file.
    void discard();

  private:
    bool extends_run(const char* at) const;
    bool stage(const char* at, std::size_t length);
    bool write_all(const char* at, std::size_t length);

    HVS::unique_fd fd;
    HVS::unique_fd folder;  // where it was made, when that was kept open
    boost::filesystem::path name;
    std::unique_ptr<char[]> buffer;
    std::uint32_t size;
    std::uint32_t used = 0;
    const char* chunk_begin = nullptr;
    const char* chunk_end = nullptr;
    // The bytes of the chunk that are pending, or two nulls; never at once with staged bytes.
    const char* run_begin = nullptr;
    const char* run_end = nullptr;
};
