#include "core/log_settings.h"

#include "build_settings.h"
#include "core/Log.h"
#include "core/device_paths.h"
#include "core/nvram_helpers.h"

namespace HVS::log_settings {

namespace {

const char* const level_words[] = {"trace", "debug", "info", "warning", "error", "fatal"};
constexpr int accepts_nothing = 6;
constexpr int default_udp_port = 12345;
constexpr int mebibyte = 1048576;

std::string text_or(const char* key, std::string fallback) {
    nvram_get_value(key, fallback);
    return fallback;
}

}  // namespace

int get_log_level() {
    std::string word;
    if (!nvram_get_value("qvagent_log_level", word)) {
        LOG(warning) << "Could not get log level from nvram";
        return accepts_nothing;
    }
    for (int level = 0; level < accepts_nothing; ++level) {
        if (word == level_words[level]) return level;
    }
    return accepts_nothing;
}

bool is_log_to_console() { return nvram_get_bool_value("qvagent_log_to_console"); }
bool is_log_to_files() { return nvram_get_bool_value("qvagent_log_to_file"); }
bool is_log_to_udp() { return nvram_get_bool_value("qvagent_log_to_udp"); }

std::string get_log_files_storage_location() {
    return text_or("qvagent_log_storage_location", device_path(fixed_path::log_folder));
}

int get_log_file_max_size() {
    return nvram_get_int_value_def("qvagent_log_file_max_size", mebibyte);
}

int get_log_storage_max_size() {
    return nvram_get_int_value_def("qvagent_log_storage_max_size", 10 * mebibyte);
}

int get_min_free_space() { return mebibyte; }

std::string get_udp_host() {
    return text_or("qvagent_log_udp_hostname", qvagent::build::default_udp_collector);
}

std::uint16_t get_udp_port() {
    int port = default_udp_port;
    if (!nvram_get_int_value("qvagent_log_udp_port", port) || port < 0 || port > 65535) {
        return default_udp_port;
    }
    return static_cast<std::uint16_t>(port);
}

}  // namespace HVS::log_settings
