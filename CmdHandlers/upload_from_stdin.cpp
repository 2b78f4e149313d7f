#include <qvagent/upload.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "CmdHandlers/fs_downloader.h"
#include "core/Log.h"

namespace {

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
    for (int64_t remaining = length; remaining > 0;) {
        const auto chunk = static_cast<std::size_t>(std::min<int64_t>(remaining, chunk_size));
        const std::size_t got = std::fread(buffer.get(), 1, chunk, stdin);
        // A short block is the end of the stream: what did arrive is parsed all the same.
        if (got > 0 &&
            writer.parse_data(buffer.get(), static_cast<int32_t>(got)) != static_cast<int>(got)) {
            LOG(error) << "parsed not all data! need to parse: " << got;
        }
        if (got < chunk) {
            if (std::ferror(stdin))
                LOG(error) << "cannot read from stdin";
            else
                LOG(debug) << "EOF reached!";
            return;
        }
        remaining -= static_cast<int64_t>(chunk);
    }
}
