#pragma once
// The logger's settings, read from nvram at every call (nothing is cached). The logger reads
// them only while it sets up a sink, never per record. Safe from any thread.

#include <cstdint>
#include <string>

namespace HVS::log_settings {

/// The lowest severity a sink accepts, from "qvagent_log_level": "trace" 0 ... "fatal" 5,
/// compared exactly. Any other word gives 6 (accepts nothing); a missing key gives 6 and the
/// warning "Could not get log level from nvram".
int get_log_level();

bool is_log_to_console();  ///< "qvagent_log_to_console"; false when missing
bool is_log_to_files();    ///< "qvagent_log_to_file"; false when missing
bool is_log_to_udp();      ///< "qvagent_log_to_udp"; false when missing

/// The folder that keeps rotated log files, "qvagent_log_storage_location"; the device's log
/// folder when missing.
std::string get_log_files_storage_location();

int get_log_file_max_size();     ///< bytes per file, "qvagent_log_file_max_size"; 1 MiB default
int get_log_storage_max_size();  ///< bytes in all, "qvagent_log_storage_max_size"; 10 MiB default
int get_min_free_space();        ///< always 1 MiB

/// Syslog collector, "qvagent_log_udp_hostname"; the build's default collector when missing.
std::string get_udp_host();

/// "qvagent_log_udp_port" when it lies in 0..65535, else 12345.
std::uint16_t get_udp_port();

}  // namespace HVS::log_settings
