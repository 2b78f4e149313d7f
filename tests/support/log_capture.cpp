/*
 * Redirects standard error into an unnamed file and reads the log back from it.
 * capture_log_records() opens the file twice, once for appending as standard error and once for
 * reading, and the reading descriptor is shared by all LogRecords. Each LogRecords remembers the
 * file size at its construction and reads from there on. The other queries parse that text afresh
 * on each call, so they also see records written since the last one.
 */
#include "tests/support/log_capture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "core/Log.h"
#include "platform/nvram/nvram.h"
#include "tests/support/scratch_folder.h"

namespace {

// The records go to a file that no folder names any more: it is read through a descriptor of its
// own, and nothing is left behind however the process ends (a death test's child never runs
// static destructors).
int& capture_descriptor() {
    static int fd = -1;
    return fd;
}

off_t capture_size() {
    struct stat facts {};
    // Gives 0 when nothing is captured yet, as fstat fails on descriptor -1.
    return fstat(capture_descriptor(), &facts) == 0 ? facts.st_size : 0;
}

}  // namespace

void capture_log_records() {
    ScratchFolder folder;
    // Has to stand before the nvram_set calls, which then write the settings into a scratch root.
    ScratchRoot settings;
    if (nvram_set("qvagent_log_to_console", "1") != 0 ||
        nvram_set("qvagent_log_level", "trace") != 0) {
        throw std::runtime_error("cannot write the logger's settings");
    }
    const std::string file = folder / "console.log";
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) throw std::runtime_error("cannot capture stderr");
    close(fd);
    // Opened while the name still exists; the folder goes when this function returns.
    capture_descriptor() = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (capture_descriptor() < 0) throw std::runtime_error("cannot read the captured records");
    Log::Instance();  // the console sink is made now, from the settings above
}

LogRecords::LogRecords() : mark(capture_size()) {}

std::string LogRecords::text() const {
    std::string text;
    char piece[4096];
    for (off_t at = mark;;) {
        // pread takes its own offset, so readers sharing the descriptor do not disturb each other.
        const ssize_t n = pread(capture_descriptor(), piece, sizeof piece, at);
        if (n <= 0) break;
        text.append(piece, static_cast<std::string::size_type>(n));
        at += n;
    }
    return text;
}

int LogRecords::count_exact(const std::string& message) const {
    int count = 0;
    for (const auto& written : messages()) count += written == message;
    return count;
}

std::vector<std::string> LogRecords::messages() const {
    std::istringstream lines(text());
    std::vector<std::string> messages;
    for (std::string line; std::getline(lines, line);) {
        const auto prefix_end = line.find(") ");
        // The message starts nine characters after the first ") ": the two of the mark itself and
        // seven more. With the mark at 20 it starts at 29. Shorter lines and those without the
        // mark are skipped.
        if (prefix_end == std::string::npos || line.size() < prefix_end + 9) continue;
        messages.push_back(line.substr(prefix_end + 9));
    }
    return messages;
}

bool LogRecords::in_order(const std::vector<std::string>& expected) const {
    const auto written = messages();
    auto next = written.begin();
    for (const auto& message : expected) {
        next = std::find(next, written.end(), message);
        if (next == written.end()) return false;
        // Steps past the match, so one record cannot satisfy two equal expectations.
        ++next;
    }
    return true;
}
