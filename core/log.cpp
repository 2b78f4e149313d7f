// The logger over Boost.Log. This is the only file that includes the logging library.

#include "core/Log.h"

#include <unistd.h>

#include <algorithm>
#include <boost/core/null_deleter.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/log/attributes/clock.hpp>
#include <boost/log/attributes/current_thread_id.hpp>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/syslog_backend.hpp>
#include <boost/log/sinks/text_ostream_backend.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/sources/severity_logger.hpp>
#include <boost/log/support/date_time.hpp>
#include <boost/log/utility/exception_handler.hpp>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <utility>
#include <vector>

#include "core/device_paths.h"
#include "core/log_file_backend.h"
#include "core/log_file_collector.h"
#include "core/log_settings.h"

namespace logging = boost::log;
namespace sinks = boost::log::sinks;
namespace expr = boost::log::expressions;
namespace keywords = boost::log::keywords;
namespace settings = HVS::log_settings;

namespace {

BOOST_LOG_ATTRIBUTE_KEYWORD(severity, "Severity", severity_level)
BOOST_LOG_ATTRIBUTE_KEYWORD(thread_id, "ThreadID",
                            logging::attributes::current_thread_id::value_type)

const char* const level_prefixes[] = {
    "trace: ", "debug: ", "info : ", "warn : ", "error: ", "fatal: "};

using deferred_records = std::vector<std::pair<severity_level, std::string>>;

// Set while this thread sets the logger up. A record written meanwhile (the settings' warning
// about a missing level) would ask for the logger that is being made, under the lock this thread
// holds; it waits here and is written once the set-up is done.
thread_local deferred_records* records_during_setup = nullptr;

// The lowest severity that some attached sink accepts; above every level while none does. A
// record below it is dropped before the logging library is asked, which costs far more.
std::atomic<int> lowest_accepted_level{fatal + 1};

// A message may carry any text: a file name holding a line break, a tool's whole output. So that
// none of it can pass for a record of its own, or drive the terminal that shows the log, each
// line break of a message is followed by a tab (a record starts in column 0) and every other
// control character but the tab is written as "\xNN".
//
// A message is cut after `longest_message` bytes: a record that carried a request's megabytes
// whole (a user name, a document) would cost up to four times their size in each writing thread's
// formatting buffer, which the logging library keeps for that thread's next record.
constexpr std::size_t longest_message = 64 * 1024;

void write_message(logging::formatting_ostream& out, const std::string& message) {
    static constexpr char hex[] = "0123456789abcdef";
    const std::size_t shown = std::min(message.size(), longest_message);
    std::size_t start = 0;
    for (std::size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(message[i]);
        if ((c >= 0x20 && c != 0x7f) || c == '\t') continue;
        out.write(message.data() + start, static_cast<std::streamsize>(i - start));
        start = i + 1;
        if (c == '\n') {
            out.write("\n\t", 2);
        } else {
            const char escape[] = {'\\', 'x', hex[c >> 4], hex[c & 0xf]};
            out.write(escape, sizeof escape);
        }
    }
    out.write(message.data() + start, static_cast<std::streamsize>(shown - start));
    if (shown < message.size()) out << " [" << message.size() - shown << " more bytes]";
}

logging::formatter record_format(const char* date_format) {
    const logging::formatter head =
        expr::stream << thread_id
                     << expr::format_date_time<boost::posix_time::ptime>("TimeStamp", date_format)
                     << severity;
    return [head](const logging::record_view& record, logging::formatting_ostream& out) {
        head(record, out);
        if (const auto message = record[expr::smessage]) write_message(out, *message);
    };
}

template <typename Sink>
void attach(const boost::shared_ptr<Sink>& sink, const logging::formatter& format) {
    const auto threshold = static_cast<severity_level>(settings::get_log_level());
    sink->set_formatter(format);
    sink->set_filter(severity >= threshold);
    // A sink that fails (full disk, failed send) loses its copy of the record, nothing more.
    sink->set_exception_handler(logging::make_exception_suppressor());
    logging::core::get()->add_sink(sink);
    if (threshold < lowest_accepted_level.load()) lowest_accepted_level.store(threshold);
}

// Accepts nothing. While it is attached the logging core never falls back to its default sink,
// which would print every record on standard output.
struct drop_backend : sinks::basic_sink_backend<sinks::concurrent_feeding> {
    void consume(const logging::record_view&) {}
};

void drop_records_without_sink() {
    auto sink = boost::make_shared<sinks::synchronous_sink<drop_backend>>();
    sink->set_filter([](const logging::attribute_value_set&) { return false; });
    logging::core::get()->add_sink(sink);
}

void add_console_sink() {
    try {
        auto sink = boost::make_shared<sinks::synchronous_sink<sinks::text_ostream_backend>>();
        sink->locked_backend()->add_stream(
            boost::shared_ptr<std::ostream>(&std::clog, boost::null_deleter()));
        attach(sink, record_format("%m-%d %H:%M:%S"));
    } catch (const std::exception& e) {
        std::cerr << "Failed to initialize console log sick: " << e.what() << '\n';
    }
}

void add_udp_sink(const logging::formatter& format) {
    try {
        auto backend = boost::make_shared<sinks::syslog_backend>(
            keywords::facility = sinks::syslog::local0,
            keywords::use_impl = sinks::syslog::udp_socket_based, keywords::ip_version = sinks::v4);
        backend->set_target_address(settings::get_udp_host(), settings::get_udp_port());
        attach(boost::make_shared<sinks::synchronous_sink<sinks::syslog_backend>>(backend), format);
    } catch (const std::exception& e) {
        std::cerr << "Failed to initialize log udp sick: " << e.what() << '\n';
    }
}

void add_file_sink(const logging::formatter& format) {
    try {
        auto backend = boost::make_shared<log_file_backend>(
            Log::log_file_pattern, static_cast<std::uint32_t>(settings::get_log_file_max_size()),
            numbering_file_collector(
                settings::get_log_files_storage_location(),
                static_cast<std::uint32_t>(settings::get_log_storage_max_size()),
                static_cast<std::uint32_t>(settings::get_min_free_space())));
        attach(boost::make_shared<sinks::synchronous_sink<log_file_backend>>(backend), format);
    } catch (const std::exception& e) {
        std::cerr << "Failed to initialize log file sick: " << e.what() << '\n';
    }
}

void replay(const deferred_records& records) {
    for (const auto& [level, text] : records) LOG(level) << text;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, severity_level level) {
    const auto index = static_cast<unsigned>(level);
    if (index >= std::size(level_prefixes)) return out << static_cast<int>(level);
    return out << '(' << ::getpid() << ") " << level_prefixes[index];
}

struct Log::Source {
    logging::sources::severity_logger_mt<severity_level> logger;
};

std::atomic<bool> Log::initialize_additional_log_sinks{false};
namespace {
std::string log_file_name = device_path(fixed_path::log_file);
}
std::string& Log::log_file_pattern = log_file_name;
std::mutex Log::_lockMutex;
std::atomic<Log*> Log::_theInstance{nullptr};

Log::Log() : source_(std::make_unique<Source>()) {
    auto core = logging::core::get();
    core->add_global_attribute("TimeStamp", logging::attributes::local_clock());
    core->add_global_attribute("ThreadID", logging::attributes::current_thread_id());
    core->set_exception_handler(logging::make_exception_suppressor());
    drop_records_without_sink();
    if (settings::is_log_to_console()) add_console_sink();
    // Opening a record makes the logging library's per-thread severity slot, which it keeps in a
    // static of its own. Made now, before the worker pool, that static is destroyed at exit only
    // after the pool has ended its workers, which log to their end.
    source_->logger.open_record(keywords::severity = trace);
}

Log::~Log() = default;

void Log::initialize_other_sinks() {
    const auto format = record_format(" %m-%d %H:%M:%S");
    if (settings::is_log_to_udp()) add_udp_sink(format);
    if (settings::is_log_to_files()) add_file_sink(format);
}

Log* Log::Instance() {
    Log* log = _theInstance.load();
    if (log != nullptr && !initialize_additional_log_sinks.load()) return log;

    deferred_records deferred;
    {
        std::lock_guard<std::mutex> lock(_lockMutex);
        records_during_setup = &deferred;
        struct stop_deferring {
            ~stop_deferring() { records_during_setup = nullptr; }
        } stop;
        log = _theInstance.load();
        if (log == nullptr) {
            log = new Log;  // a throwing constructor releases it again
            _theInstance.store(log);
        }
        if (initialize_additional_log_sinks.load()) {
            initialize_other_sinks();
            initialize_additional_log_sinks.store(false);
        }
    }
    replay(deferred);
    return log;
}

bool log_accepts(severity_level level) {
    try {
        Log::Instance();
    } catch (...) {
        return false;
    }
    return level >= lowest_accepted_level.load(std::memory_order_relaxed);
}

struct LogRecord::State {
    explicit State(logging::record&& opened) : record(std::move(opened)), out(record) {}
    explicit State(severity_level deferred_level) : level(deferred_level), deferred(true) {}

    logging::record record;
    logging::record_ostream out;
    std::ostringstream text;  // used instead of `out` while the logger is being set up
    severity_level level = trace;
    bool deferred = false;
};

LogRecord::LogRecord(severity_level level) {
    if (records_during_setup != nullptr) {
        state_ = std::make_unique<State>(level);
        return;
    }
    // Logging never throws into the code that logs. At process exit the logging library tears
    // down its per-thread storage while a worker may still be writing; its records are dropped.
    try {
        auto& logger = Log::Instance()->source().logger;
        if (level < lowest_accepted_level.load(std::memory_order_relaxed)) return;
        logging::record opened = logger.open_record(keywords::severity = level);
        if (opened) state_ = std::make_unique<State>(std::move(opened));
    } catch (...) {
        state_.reset();
    }
}

LogRecord::~LogRecord() = default;

std::ostream& LogRecord::stream() { return state_->deferred ? state_->text : state_->out.stream(); }

void LogRecord::push() {
    std::unique_ptr<State> state = std::move(state_);
    if (state->deferred) {
        if (records_during_setup != nullptr) {
            records_during_setup->emplace_back(state->level, state->text.str());
        }
        return;
    }
    try {
        state->out.flush();
        state->out.detach_from_record();
        Log::Instance()->source().logger.push_record(std::move(state->record));
    } catch (...) {
        // dropped, as above
    }
}
