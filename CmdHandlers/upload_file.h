#pragma once
// The file that one "file" part of an upload is written to. The parser hands over a body's bytes
// in the chunk being parsed as one piece (or as pieces that follow one another), and those are
// written as one run straight from the chunk. Pieces from elsewhere (bytes that the parser held
// back at the end of the previous chunk) are copied into a staging buffer. Either way the bytes
// reach the file in order, at the latest when the step or the file ends.
//
// The file is written under a hidden temporary name of its own beside its final one, and given
// that name (or the first free variant of it, never replacing anything) when it is closed: a
// process killed on the way leaves no half-written file under the name, only a temporary that a
// later upload into the folder removes.
//
// One owner, one thread. Failures are results, each with its error record; nothing throws.

#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <memory>

#include "device/files/new_file.h"

class upload_file {
  public:
    /// A closed file with a staging buffer of `capacity` bytes.
    explicit upload_file(std::uint32_t capacity);

    bool is_open() const { return fd.valid(); }
    /// The name the file is to get, or has got once closed.
    const boost::filesystem::path& path() const { return name; }

    /// Takes over a newly created temporary file (`made.fd` valid) in the open folder `folder`,
    /// to be named `wanted` once closed; any bytes pending before are dropped.
    void open(HVS::temporary_file made, HVS::unique_fd folder, boost::filesystem::path wanted);

    /// The chunk that the next pieces come from, valid until `flush`, which the caller runs
    /// before the chunk goes.
    void begin_step(const char* chunk, std::size_t length);

    /// Adds a body piece. A piece that does not fit behind the staged bytes has those written
    /// first, and one larger than the whole buffer is written at once. False after a lost write.
    bool add(const char* at, std::size_t length);

    /// Writes the pending bytes. False after a lost write ("bad bit is set in output file. Stop
    /// uploading."), with the file left open and the pending bytes dropped.
    bool flush();

    /// Writes the staged bytes, closes the file and gives it its name; false after a lost write,
    /// a failed close or a failed naming, each with an error record, and then the file is still
    /// under its temporary name for `discard`. The file is closed afterwards in every case.
    bool close();

    /// Closes the file and removes what of it is not named yet from the folder it was made in
    /// (not by its path, which a folder swapped for a link since would lead elsewhere): after a
    /// lost write it would pass for the whole file.
    void discard();

  private:
    bool extends_run(const char* at) const;
    bool stage(const char* at, std::size_t length);
    bool write_all(const char* at, std::size_t length);
    bool take_name();

    HVS::unique_fd fd;
    HVS::unique_fd folder;  // where it was made, until it is named
    std::string temporary;  // its name there until it is named, then empty
    boost::filesystem::path wanted;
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
