// The reading thread of an upload from a regular file, one chunk ahead of the writing.

#include "CmdHandlers/file_read_ahead.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "core/Log.h"

namespace {

// The kernel copies into a page-aligned buffer at full speed, into an unaligned one far slower.
constexpr std::size_t page = 4096;

}  // namespace

void file_read_ahead::free_buffer::operator()(char* buffer) const { std::free(buffer); }

file_read_ahead::file_read_ahead(int input, std::int64_t length, std::size_t size)
    : fd(input), remaining(std::max<std::int64_t>(length, 0)), chunk_size(size) {
    const std::size_t rounded = (chunk_size + page - 1) / page * page;
    for (slot& each : slots) {
        each.buffer.reset(static_cast<char*>(std::aligned_alloc(page, rounded)));
        if (!each.buffer) throw std::bad_alloc();
    }
    reader = std::thread([this] { read_all(); });
}

file_read_ahead::~file_read_ahead() {
    {
        const std::lock_guard<std::mutex> held(lock);
        stopping = true;
    }
    changed.notify_all();
    reader.join();
}

file_read_ahead::chunk file_read_ahead::next() {
    std::unique_lock<std::mutex> held(lock);
    if (given) {
        slots[(taken - 1) % 2].full = false;
        given = false;
        changed.notify_all();
    }
    if (ended) return {nullptr, 0};
    slot& ready = slots[taken % 2];
    changed.wait(held, [&] { return ready.full; });
    ++taken;
    given = true;
    ended = ready.size == 0;
    return {ready.buffer.get(), ready.size};
}

// Each read goes into the slot the caller gave back, and the input's end is one empty chunk.
void file_read_ahead::read_all() {
    for (unsigned filled = 0;; ++filled) {
        slot& free = slots[filled % 2];
        {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [&] { return stopping || !free.full; });
            if (stopping) return;
        }
        const auto wanted =
            static_cast<std::size_t>(std::min<std::int64_t>(remaining, std::int64_t(chunk_size)));
        ssize_t got = 0;
        if (wanted > 0) {
            do {
                got = ::read(fd, free.buffer.get(), wanted);
            } while (got < 0 && errno == EINTR);
            if (got < 0) {
                LOG(error) << "cannot read from stdin";
            } else if (got == 0) {
                LOG(debug) << "EOF reached!";
            }
        }
        const std::size_t size = got > 0 ? static_cast<std::size_t>(got) : 0;
        remaining -= static_cast<std::int64_t>(size);
        {
            const std::lock_guard<std::mutex> held(lock);
            free.size = size;
            free.full = true;
        }
        changed.notify_all();
        if (size == 0) return;
    }
}
