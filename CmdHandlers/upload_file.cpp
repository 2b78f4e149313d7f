#include "CmdHandlers/upload_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/Log.h"

upload_file::upload_file(std::uint32_t capacity) : buffer(new char[capacity]), size(capacity) {}

void upload_file::open(HVS::new_file made) {
    fd = std::move(made.fd);
    name = std::move(made.path);
    used = 0;
}

bool upload_file::add(const char* at, std::size_t length) {
    if (length > size - used) {
        LOG(error) << "AAA! we will run out of buffer in CmdHandlers/fsDownloader:" << __LINE__;
        if (!flush()) return false;
        if (length > size) return write_all(at, length);
    }
    std::memcpy(buffer.get() + used, at, length);
    used += static_cast<std::uint32_t>(length);
    return true;
}

bool upload_file::flush() {
    const std::uint32_t staged = used;
    used = 0;
    return write_all(buffer.get(), staged);
}

bool upload_file::close() {
    if (!is_open()) return true;
    const bool written = flush();
    if (fd.close() != 0) {
        LOG(error) << "Cannot close uploaded file " << name << ": "
                   << std::generic_category().message(errno);
        return false;
    }
    return written;
}

bool upload_file::write_all(const char* at, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd.get(), at, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            LOG(error) << "bad bit is set in output file. Stop uploading.";
            return false;
        }
        at += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}
