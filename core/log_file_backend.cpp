#include "core/log_file_backend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/Log.h"
#include "core/own_file.h"

namespace {

[[noreturn]] void throw_last_error(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

log_file_backend::log_file_backend(std::string path, std::uintmax_t rotation_size,
                                   boost::shared_ptr<boost::log::sinks::file::collector> collector)
    : path_(std::move(path)),
      rotation_size_(rotation_size),
      next_rotation_(rotation_size),
      collector_(std::move(collector)) {
    unsigned int counter = 0;
    collector_->scan_for_files(boost::log::sinks::file::scan_matching, path_, &counter);
    open();
    if (ftruncate(fd_, 0) == -1) throw_last_error("cannot empty the log file");
}

log_file_backend::~log_file_backend() {
    if (fd_ != -1) (void)close(fd_);  // every record has been written already
}

void log_file_backend::consume(const boost::log::record_view&, const string_type& formatted) {
    if (fd_ != -1 && written_ > 0 && written_ + formatted.size() + 1 >= next_rotation_) rotate();
    if (fd_ == -1) open();
    write_all(formatted + '\n');
}

// A file the collector could not take keeps its content: records go on at its end.
void log_file_backend::open() {
    try {
        fd_ = open_own_file(path_);
    } catch (const std::runtime_error& refused) {
        throw std::runtime_error(path_ + ": " + refused.what());
    }
    const off_t end = lseek(fd_, 0, SEEK_END);
    if (end == -1) {
        const int error = errno;
        (void)close(fd_);
        fd_ = -1;
        throw std::system_error(error, std::generic_category(), "cannot open the log file");
    }
    written_ = static_cast<std::uintmax_t>(end);
}

void log_file_backend::rotate() {
    const int fd = std::exchange(fd_, -1);
    if (close(fd) == -1) throw_last_error("cannot close the log file");
    try {
        collector_->store_file(path_);
        next_rotation_ = rotation_size_;
    } catch (const std::exception& kept) {
        // The records go on at the file's end. The next try comes one rotation size later, so
        // that a folder refused is told of once per rotation, not once per record; the record
        // that tells it is written first, through this very backend.
        next_rotation_ = written_ + rotation_size_;
        LOG(error) << "The log file " << path_ << " stays where it is: " << kept.what();
    }
}

void log_file_backend::write_all(const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t now = ::write(fd_, text.data() + done, text.size() - done);
        if (now == -1 && errno == EINTR) continue;
        if (now == -1) throw_last_error("cannot write the log file");
        done += static_cast<std::size_t>(now);
        written_ += static_cast<std::uintmax_t>(now);
    }
}
