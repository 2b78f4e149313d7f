#pragma once
// Reads a regular file one chunk ahead, on a thread of its own, while the caller works on the
// chunk before: an upload whose body a web server kept in a file then reads and writes at once,
// where one thread would wait for each read before it writes and for each write before it reads.
//
// Only for a regular file, whose reads end without waiting for anyone: the thread is told to stop
// between two reads, and is joined when the object goes.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class file_read_ahead {
  public:
    /// Starts reading the first `length` bytes (none when it is 0 or less) of the regular file
    /// open as `fd` (from its current offset) in chunks of at most `chunk_size` bytes, into two
    /// page-aligned buffers. Throws std::bad_alloc when they cannot be had, std::system_error when
    /// no thread starts.
    file_read_ahead(int fd, std::int64_t length, std::size_t chunk_size);
    ~file_read_ahead();

    file_read_ahead(const file_read_ahead&) = delete;
    file_read_ahead& operator=(const file_read_ahead&) = delete;

    /// A chunk, valid until the next call of `next`.
    struct chunk {
        const char* data;
        std::size_t size;  ///< 0 once the input has ended (its end, the length, or an error)
    };

    /// Waits for the next chunk and gives it; the buffer of the chunk given before goes back to
    /// the reading. A read error has an error record ("cannot read from stdin") and ends the
    /// input, as the end of the file does (a debug record "EOF reached!"). After the empty
    /// chunk, every call gives an empty chunk again.
    chunk next();

  private:
    struct free_buffer {
        void operator()(char* buffer) const;
    };
    struct slot {
        std::unique_ptr<char, free_buffer> buffer;
        std::size_t size = 0;
        bool full = false;  // read and not yet given back by the caller
    };

    void read_all();

    const int fd;
    std::int64_t remaining;
    const std::size_t chunk_size;
    slot slots[2];
    unsigned taken = 0;  // slots given to the caller so far
    bool given = false;  // the caller holds slot (taken - 1) % 2
    bool ended = false;  // the caller has had the empty chunk
    bool stopping = false;
    std::mutex lock;
    std::condition_variable changed;
    std::thread reader;  // last: it starts once everything above is ready
};
