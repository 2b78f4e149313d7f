#include "CmdHandlers/token_names.h"

#include <chrono>
#include <cstdlib>
#include <limits>
#include <sstream>

std::uint64_t hex2timestamp(const std::string& text) {
    std::istringstream in(text);
    std::uint64_t value = 0;
    in >> std::hex >> value;
    if (!in.fail()) return value;
    // The stream stores the largest value on overflow and 0 on every other failure.
    return value == std::numeric_limits<std::uint64_t>::max() ? value : 0;
}

std::string timestamp2hex(std::uint64_t value) {
    std::ostringstream out;
    out << std::hex << value;
    return out.str();
}

std::uint64_t get_last_timestamp(const boost::filesystem::path& path) {
    const std::string name = path.filename().string();
    const auto last = name.rfind('_');
    return last == std::string::npos ? 0 : hex2timestamp(name.substr(last + 1));
}

std::uint64_t get_creating_timestamp(const boost::filesystem::path& path) {
    const std::string name = path.filename().string();
    const auto first = name.find('_');
    if (first == std::string::npos || name.find('_', first + 1) == std::string::npos) return 0;
    return static_cast<std::uint64_t>(std::strtoll(name.c_str() + first + 1, nullptr, 10));
}

std::string get_name_prefix(const boost::filesystem::path& path) {
    const std::string name = path.filename().string();
    return name.substr(0, name.find('_'));
}

std::string session_segment_name(const boost::filesystem::path& path) {
    return get_name_prefix(path) + "_" + std::to_string(get_creating_timestamp(path));
}

std::uint64_t get_local_timestamp() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}
