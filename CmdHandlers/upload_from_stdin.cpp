#include <qvagent/upload.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>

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

}  // namespace

void upload_from_stdin(const std::string& content_type, int64_t length) {
    LOG(debug) << "total bytes to read: " << length;
    fs_downloader writer(content_type, chunk_size);
    const std::unique_ptr<char, release> buffer(
        static_cast<char*>(std::aligned_alloc(page, chunk_size)));
    if (!buffer) throw std::bad_alloc();
    // Once the writer has stopped it refuses every later piece, and a slow sender's pieces can
    // be a byte each: one record says it.
    bool refused = false;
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
        if (writer.parse_data(buffer.get(), static_cast<int32_t>(got)) != static_cast<int>(got) &&
            !refused) {
            LOG(error) << "parsed not all data! need to parse: " << got;
            refused = true;
        }
        remaining -= got;
    }
}
