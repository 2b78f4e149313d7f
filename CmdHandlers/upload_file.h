#pragma once
// The file that one "file" part of an upload is written to, with the staging buffer that turns
// the parser's many small body pieces into few large writes.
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

    /// Takes over a newly created file (`made.fd` valid); any bytes staged before are dropped.
    void open(HVS::new_file made);

    /// Adds a body piece. When it does not fit behind the staged bytes, those are written first,
    /// and a piece larger than the whole buffer is written at once: every byte reaches the file
    /// in order. False after a lost write.
    bool add(const char* at, std::size_t length);

    /// Writes the staged bytes. False after a lost write ("bad bit is set in output file. Stop
    /// uploading."), with the file left open and the staged bytes dropped.
    bool flush();

    /// Writes the staged bytes and closes the file; false after a lost write or a failed close,
    /// each with an error record. The file is closed afterwards in every case.
    bool close();

  private:
    bool write_all(const char* at, std::size_t length);

    HVS::unique_fd fd;
    boost::filesystem::path name;
    std::unique_ptr<char[]> buffer;
    std::uint32_t size;
    std::uint32_t used = 0;
};
