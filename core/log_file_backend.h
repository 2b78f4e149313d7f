#pragma once
// The logger's file output, for the logger's file sink only (it brings the logging library's
// headers along).
//
// The log file lies in a folder that everyone may write in, and the agent runs as root: a link,
// pipe or another user's file planted under its name beforehand must not be written through.
// So the file is opened only through open_own_file (no link followed, nothing but a plain file
// of the agent's own user, mode 0644 at most), once when the sink is made and again after every
// rotation, when the name is free for a moment.
//
// Each formatted record is written with its line break straight to the file, so it is on disk
// (in the page cache) when the record ends. A record that would take the file to
// `rotation_size` bytes or beyond first closes the file and hands it to the collector, then
// opens the name anew. A file that the collector cannot take stays under its name with an error
// record, and records go on at its end until it has grown by `rotation_size` once more, when the
// rotation is tried again. Called by the sink under the sink's own lock; logs through the logger,
// which comes back into this backend on the same thread. A failure to open or write is thrown;
// the logger drops the record and tries to open the file again with the next one.

#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/text_file_backend.hpp>
#include <cstdint>
#include <string>

class log_file_backend : public boost::log::sinks::basic_formatted_sink_backend<
                             char, boost::log::sinks::synchronized_feeding> {
  public:
    /// Opens `path` as the log file, emptying it, after the collector has counted the files of
    /// earlier runs. Throws std::runtime_error or a filesystem error when it cannot.
    log_file_backend(std::string path, std::uintmax_t rotation_size,
                     boost::shared_ptr<boost::log::sinks::file::collector> collector);
    ~log_file_backend();
    log_file_backend(const log_file_backend&) = delete;
    log_file_backend& operator=(const log_file_backend&) = delete;

    void consume(const boost::log::record_view&, const string_type& formatted);

  private:
    void open();
    void rotate();
    void write_all(const std::string& text);

    std::string path_;
    std::uintmax_t rotation_size_;
    std::uintmax_t next_rotation_;  // the size at which the file is rotated next
    boost::shared_ptr<boost::log::sinks::file::collector> collector_;
    int fd_ = -1;
    std::uintmax_t written_ = 0;
};
