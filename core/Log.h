#pragma once
// The one process-wide logger and the one way to write a record:
//
//     LOG(error) << "Cannot find header!";
//
// A record is opened only when some sink accepts its severity; otherwise nothing after `<<` is
// evaluated. Each statement is one record, delivered when the statement ends. Whatever text it
// carries stays in it: each line break of a message is followed by a tab, and every other control
// character but the tab is written as "\xNN", so no line of a message can pass for a record. Any
// thread may log at any time; a sink that fails (full disk, failed send) never throws into the code
// that logs.
//
// Sinks come from the nvram settings (core/log_settings.h): the console sink when the logger is
// made, the UDP syslog and file sinks at the first use after `daemonize` has armed the logger.
// With no sink attached, records are dropped: standard output is a host's reply channel.

#include <qvagent/Log.h>

#include <memory>
#include <ostream>

enum severity_level { trace, debug, info, warning, error, fatal };

/// For 0..5: "(", the process id, ") " and the level's seven-character prefix ("info : ").
/// Any other value: its bare decimal number.
std::ostream& operator<<(std::ostream& out, severity_level level);

/// Whether some attached sink accepts records of `level`. False while no log output is set up for
/// it, so that a caller can tell what matters by other means. Sets the logger up as LOG() does.
bool log_accepts(severity_level level);

/// One record under construction; use it only through LOG().
class LogRecord {
  public:
    explicit LogRecord(severity_level level);
    ~LogRecord();
    LogRecord(const LogRecord&) = delete;
    LogRecord& operator=(const LogRecord&) = delete;

    /// Whether some sink accepts the record; false once it has been delivered.
    explicit operator bool() const { return state_ != nullptr; }
    std::ostream& stream();
    /// Delivers the record to every accepting sink.
    void push();

    struct State;

  private:
    std::unique_ptr<State> state_;
};

#define LOG(level) \
    for (LogRecord log_record_(level); log_record_; log_record_.push()) log_record_.stream()
