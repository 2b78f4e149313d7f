#pragma once
// The pieces of the transfer tool's call that sends a device file to the cloud ("fs upload"), built
// from request and device texts. Pure.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

/// The bounds of one transfer: at most `connect` to connect; let go once it has moved less than
/// `floor_bytes_per_second` for `slow_period`; and in all at most `base` plus the time the file
/// takes at the floor speed (`overall_limit`).
struct transfer_limits {
    std::chrono::seconds connect{30};
    std::chrono::seconds slow_period{60};
    std::uint32_t floor_bytes_per_second = 1024;
    std::chrono::seconds base{120};
};

/// The overall limit of a transfer of `size` bytes.
std::chrono::seconds overall_limit(const transfer_limits& limits, std::uint64_t size);

/// Whether the transfer tool would take `url` as an http or https address: it must begin with
/// one of those schemes (any letter case) and "://". An empty text, an option ("-K...") and
/// every other scheme, "file:" among them, or a scheme-less text the tool would guess, are not.
bool is_http_url(const std::string& url);

/// Whether `text` holds a byte below 32 or 127, which would end or add a header line.
bool has_control_character(const std::string& text);

/// The tool's configuration that sets the basic-authentication credentials: one line
/// `user = "NAME:PASSWORD"` with "\" and '"' escaped and line breaks and tabs written as escapes,
/// so that no credential text can end the value or add a setting.
std::string credentials_config(const std::string& name, const std::string& password);

/// The address the file named `file_name` is put to: `url` as it is, or, where its path is empty
/// or ends in "/", with the name appended, percent-encoded (lower-case hex) but for letters,
/// digits and "-._~", before any query; as the transfer tool names a file it reads by name.
std::string transfer_target(const std::string& url, const std::string& file_name);

/// The tool's argument list: none of the invoking user's own settings, no pattern expansion (so
/// "[1-5]" or "{a,b}" in the URL or the path is sent as written), the configuration read from
/// standard input, the `limits` for a file of `size` bytes, then the PUT of the file that `file`
/// names to `url` with the header.
std::vector<std::string> transfer_tool_arguments(const std::string& file, const std::string& header,
                                                 const std::string& url,
                                                 const transfer_limits& limits, std::uint64_t size);
