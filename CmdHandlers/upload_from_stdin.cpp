#include <qvagent/upload.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

#include "CmdHandlers/file_read_ahead.h"
#include "CmdHandlers/fs_downloader.h"
#include "core/Log.h"

namespace {

// The most that one read takes. A read takes what the input holds at that moment and it is
// written before the next read: so the sender fills the pipe while the file is written, as with
// dd, instead of waiting for a whole chunk to be gathered and written.
constexpr uint32_t chunk_size = 2 * 1024 * 1024;

// The kernel copies into a page-aligned buffer at full speed, into an unaligned one far slower.
constexpr std::size_t page = 4096;

struct release {
    void operator()(char* buffer) const { std::free(buffer); }
};

// Hands each chunk to the writer. Once the writer has stopped it refuses every later piece, and
// a slow sender's pieces can be a byte each: one record says it.
class chunk_feed {
  public:
    explicit chunk_feed(const std::string& content_type) : writer(content_type, chunk_size) {}

    void operator()(const char* data, std::size_t size) {
        if (writer.parse_data(data, static_cast<int32_t>(size)) != static_cast<int>(size) &&
            !refused) {
            LOG(error) << "parsed not all data! need to parse: " << size;
            refused = true;
        }
    }

  private:
    fs_downloader writer;
    bool refused = false;
};

bool input_is_a_file() {
    struct stat input {};
    return ::fstat(STDIN_FILENO, &input) == 0 && S_ISREG(input.st_mode);
}

// A pipe or a socket is read as it comes: a read on a thread of its own could not be stopped
// while it waits for a sender.
void upload_as_it_comes(chunk_feed& feed, int64_t length) {
    const std::unique_ptr<char, release> buffer(
        static_cast<char*>(std::aligned_alloc(page, chunk_size)));
    if (!buffer) throw std::bad_alloc();
    for (int64_t remaining = length; remaining > 0;) {
        const auto wanted = static_cast<std::size_t>(std::min<int64_t>(remaining, chunk_size));
        const ssize_t got = ::read(STDIN_FILENO, buffer.get(), wanted);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0)
                LOG(error) << "cannot read from stdin";
            else
                LOG(debug) << "EOF reached!";
            return;
        }
        feed(buffer.get(), static_cast<std::size_t>(got));
        remaining -= got;
    }
}

// A file is read one chunk ahead while the chunk before is written; where no thread can be
// started for it, as it comes.
void upload_from_file(chunk_feed& feed, int64_t length) {
    std::optional<file_read_ahead> input;
    try {
        input.emplace(STDIN_FILENO, length, chunk_size);
    } catch (const std::system_error& failure) {
        LOG(warning) << "Cannot read the upload ahead, reading it as it comes: " << failure.what();
        upload_as_it_comes(feed, length);
        return;
    }
    for (auto read = input->next(); read.size > 0; read = input->next()) feed(read.data, read.size);
}

}  // namespace

void upload_from_stdin(const std::string& content_type, int64_t length) {
    LOG(debug) << "total bytes to read: " << length;
    chunk_feed feed(content_type);
    if (length <= 0) return;
    if (input_is_a_file()) {
        upload_from_file(feed, length);
    } else {
        upload_as_it_comes(feed, length);
    }
}
