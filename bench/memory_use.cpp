#include "memory_use.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace bench {
namespace {

bool read_field(const std::string& line, const char* name, long long& kib) {
    const std::string prefix = std::string(name) + ":";
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    kib = std::stoll(line.substr(prefix.size()));
    return true;
}

}  // namespace

resident_memory read_resident_memory(const std::string& process) {
    std::ifstream status("/proc/" + process + "/status");
    resident_memory memory;
    int found = 0;
    for (std::string line; std::getline(status, line);) {
        found += read_field(line, "VmRSS", memory.now_kib);
        found += read_field(line, "VmHWM", memory.peak_kib);
    }
    if (found != 2) throw std::runtime_error("no VmRSS and VmHWM in /proc/" + process + "/status");
    return memory;
}

void reset_peak_memory() {
    // "5" asks the kernel to set the peak resident size back to the present one.
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    if (!clear) throw std::runtime_error("cannot reset the peak through /proc/self/clear_refs");
}

}  // namespace bench
