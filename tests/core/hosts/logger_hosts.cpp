// Hosts that write records through the logger as its nvram settings (made by the test) say.

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/Log.h"
#include "core/log_settings.h"
#include "tests/core/hosts/scenarios.h"

namespace {

// "armed" arms the late sinks; "file=PATH" names the log file.
void apply_options(const arguments& args) {
    for (const auto& arg : args) {
        if (arg == "armed") Log::initialize_additional_log_sinks = true;
        // rfind with position 0 looks at the start alone, so this is a prefix test; "file=/tmp/a"
        // leaves "/tmp/a" after the five characters are dropped.
        if (arg.rfind("file=", 0) == 0) Log::log_file_pattern = arg.substr(5);
    }
}

// The first "count=" wins. Without one the result is 0, and log_many then writes no record at all.
int count_option(const arguments& args) {
    for (const auto& arg : args) {
        if (arg.rfind("count=", 0) == 0) return std::stoi(arg.substr(6));
    }
    return 0;
}

}  // namespace

int log_records(const arguments& args) {
    apply_options(args);
    bool formatted = false;
    // The lambda runs only if the macro evaluates what is streamed into the record, so `formatted`
    // tells whether a refused trace record still cost its formatting.
    LOG(trace) << "trace record" << [&] {
        formatted = true;
        return "";
    }();
    LOG(debug) << "debug record";
    LOG(info) << "info record";
    LOG(warning) << "warning record";
    LOG(error) << "error record";
    LOG(fatal) << "fatal record";
    if (formatted && HVS::log_settings::get_log_level() > trace) {
        return failed("a record that no sink accepts was formatted");
    }
    return 0;
}

int log_many(const arguments& args) {
    apply_options(args);
    const int count = count_option(args);
    for (int i = 0; i < count; ++i) LOG(info) << "record " << i << " of a long run of records";
    return 0;
}

int log_first_calls_at_once(const arguments&) {
    constexpr int callers = 8;
    std::atomic<int> ready{0};
    std::vector<Log*> seen(callers);
    std::vector<std::thread> threads;
    for (int i = 0; i < callers; ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            // A spin barrier: no thread goes on until all eight have counted themselves in.
            // Without it an early thread could have the logger made before the last one starts.
            while (ready < callers) {
            }
            seen[i] = Log::Instance();
        });
    }
    // Each thread writes its own slot of `seen`, and the joins come before the slots are read, so
    // no lock is needed.
    for (auto& thread : threads) thread.join();
    if (std::count(seen.begin(), seen.end(), seen[0]) != callers) {
        return failed("callers got different loggers");
    }
    LOG(info) << "after the race";
    return 0;
}

int arm_without_late_sinks(const arguments&) {
    Log::Instance();
    Log::initialize_additional_log_sinks = true;
    // The first call ran with the flag off; this one meets it set and has to clear it.
    Log::Instance();
    if (Log::initialize_additional_log_sinks) return failed("the logger is still armed");
    return 0;
}
