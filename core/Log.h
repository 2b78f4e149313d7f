#pragma once
// The one process-wide logger and the one way to write a record:
//
//     LOG(error) << "Cannot find header!";
//
// A record is opened only when some sink accepts its severity; otherwise nothing after `<<` is
// evaluated. Each statement is one record, delivered when the statement ends. Any thread may log
// at any time; a sink that fails (full disk, failed send) never throws into the code that logs.
//
// Sinks come from the nvram settings (core/log_settings.h): the console sink when the logger is
// made, the UDP syslog and file sinks at the first use after `daemonize` has armed the logger.
// With no sink attached, records are dropped: standard output is a host's reply channel.

#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

enum severity_level { trace, debug, info, warning, error, fatal };

/// For 0..5: "(", the process id, ") " and the level's seven-character prefix ("info : ").
/// Any other value: its bare decimal number.
std::ostream& operator<<(std::ostream& out, severity_level level);

class Log {
  public:
    /// The logger, made on the first call; never null. Also sets up the late sinks once armed.
    /// A failure while making the logger or its late sinks leaves as an exception, and the next
    /// call tries again. Thread-safe; takes no lock once the logger is made and not armed.
    static Log* Instance();

    /// Armed by `daemonize`: the next Instance() adds the UDP and file sinks, then clears it.
    static std::atomic<bool> initialize_additional_log_sinks;

    /// The file sink's file name; read when that sink is set up, so change it before.
    static std::string log_file_pattern;

    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

  private:
    friend class LogRecord;
    struct Source;  // the logging library's source; defined where that library is used
    Source& source() { return *source_; }

    Log();
    ~Log();
    static void initialize_other_sinks();

    std::unique_ptr<Source> source_;
    static std::mutex _lockMutex;
    static std::atomic<Log*> _theInstance;
};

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
