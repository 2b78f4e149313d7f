#include "CmdHandlers/upload_file.h"

#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>

#include "core/Log.h"

upload_file::upload_file(std::uint32_t capacity) : buffer(new char[capacity]), size(capacity) {}

void upload_file::open(HVS::temporary_file made, HVS::unique_fd in, boost::filesystem::path to) {
    fd = std::move(made.fd);
    folder = std::move(in);
    temporary = std::move(made.name);
    wanted = std::move(to);
    name = wanted;
    used = 0;
    run_begin = run_end = nullptr;
}

void upload_file::begin_step(const char* chunk, std::size_t length) {
    chunk_begin = chunk;
    chunk_end = chunk + length;
}

bool upload_file::extends_run(const char* at) const { return run_end && at == run_end; }

bool upload_file::add(const char* at, std::size_t length) {
    if (length == 0) return true;
    if (extends_run(at)) {
        run_end += length;
        return true;
    }
    const std::less<const char*> before;
    if (!before(at, chunk_begin) && before(at, chunk_end)) {
        if (!flush()) return false;
        run_begin = at;
        run_end = at + length;
        return true;
    }
    if (run_end && !flush()) return false;
    return stage(at, length);
}

bool upload_file::stage(const char* at, std::size_t length) {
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
    const char* const begin = run_begin;
    const char* const end = run_end;
    used = 0;
    run_begin = run_end = nullptr;
    return write_all(buffer.get(), staged) && write_all(begin, std::size_t(end - begin));
}

bool upload_file::close() {
    if (!is_open()) return true;
    const bool written = flush();
    if (fd.close() != 0) {
        LOG(error) << "Cannot close uploaded file " << name << ": "
                   << std::generic_category().message(errno);
        return false;
    }
    return written && take_name();
}

bool upload_file::take_name() {
    std::error_code failure;
    try {
        failure = HVS::name_temporary_file_at(folder.get(), temporary, wanted, name, true);
    } catch (const boost::filesystem::filesystem_error& caught) {
        failure = {caught.code().value(), std::generic_category()};
    }
    if (failure) {
        LOG(error) << "Cannot give the uploaded file its name " << name << ": "
                   << failure.message();
        return false;
    }
    temporary.clear();
    folder.reset();
    return true;
}

void upload_file::discard() {
    fd.reset();
    used = 0;
    run_begin = run_end = nullptr;
    if (temporary.empty()) return;
    const std::error_code failure = HVS::remove_new_file(folder.get(), temporary);
    if (failure) {
        LOG(error) << "Cannot remove the unfinished upload " << temporary << " beside " << name
                   << ": " << failure.message();
    }
    folder.reset();
    temporary.clear();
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
