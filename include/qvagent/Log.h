#pragma once
// The agent's process-wide logger, as far as a host deals with it: the name of its log file.
//
// The records go to the outputs that the nvram settings name. The rotating file is
// "/tmp/unnamed_log" unless the host assigns another name (with its folder) to
// `Log::log_file_pattern` before `daemonize`: the name is read once, when the file output is set
// up at the logger's first use after `daemonize`. Assign it on the host's thread, before the first
// request. The name is taken as written. The file is made with mode 0644, and a link or anything
// but a plain file of the process's user under the name is refused: at set-up there is then no
// file output (a line on standard error says why), after a rotation records are dropped until the
// name is free again. Everything else of the class belongs to the library.

#include <qvagent/export.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class Log {
  public:
    /// The logger, made on the first call; never null. Also sets up the late sinks once armed.
    /// A failure while making the logger or its late sinks leaves as an exception, and the next
    /// call tries again. Thread-safe; takes no lock once the logger is made and not armed.
    static Log* Instance();

    /// Armed by `daemonize`: the next Instance() adds the UDP and file sinks, then clears it.
    static std::atomic<bool> initialize_additional_log_sinks;

    /// The file sink's file name; read when that sink is set up, so change it before. A
    /// reference: a program copies the library's variables that it uses into its own at load,
    /// and a copied reference still names the library's text.
    QVAGENT_API static std::string& log_file_pattern;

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
