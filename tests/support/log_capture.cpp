#include "tests/support/log_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/Log.h"
#include "platform/nvram/nvram.h"
#include "tests/support/scratch_folder.h"

namespace {

std::string& capture_file() {
    static std::string path;
    return path;
}

off_t capture_size() {
    std::ifstream in(capture_file(), std::ios::binary | std::ios::ate);
    return in ? static_cast<off_t>(in.tellg()) : 0;
}

}  // namespace

void capture_log_records() {
    static ScratchFolder folder;  // lives until the process ends
    {
        ScratchRoot settings;
        if (nvram_set("qvagent_log_to_console", "1") != 0 ||
            nvram_set("qvagent_log_level", "trace") != 0) {
            throw std::runtime_error("cannot write the logger's settings");
        }
        capture_file() = folder / "console.log";
        const int fd =
            open(capture_file().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0 || dup2(fd, STDERR_FILENO) < 0)
            throw std::runtime_error("cannot capture stderr");
        close(fd);
        Log::Instance();  // the console sink is made now, from the settings above
    }
}

LogRecords::LogRecords() : mark(capture_size()) {}

std::string LogRecords::text() const {
    std::ifstream in(capture_file(), std::ios::binary);
    in.seekg(mark);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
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
        ++next;
    }
    return true;
}
