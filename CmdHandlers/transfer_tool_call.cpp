#include "CmdHandlers/transfer_tool_call.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

bool is_http_url(const std::string& url) {
    std::string scheme;
    for (const char c : url.substr(0, url.find("://"))) {
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return (scheme == "http" || scheme == "https") && url.find("://") == scheme.size();
}

bool has_control_character(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) return true;
    }
    return false;
}

std::string credentials_config(const std::string& name, const std::string& password) {
    std::string line = "user = \"";
    for (const char c : name + ":" + password) {
        switch (c) {
            case '\\':
                line += "\\\\";
                break;
            case '"':
                line += "\\\"";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\r':
                line += "\\r";
                break;
            case '\t':
                line += "\\t";
                break;
            case '\v':
                line += "\\v";
                break;
            default:
                line += c;
        }
    }
    return line + "\"\n";
}

std::chrono::seconds overall_limit(const transfer_limits& limits, std::uint64_t size) {
    const std::uint64_t floor =
        limits.floor_bytes_per_second > 0 ? limits.floor_bytes_per_second : 1;
    return limits.base + std::chrono::seconds(static_cast<long long>((size + floor - 1) / floor));
}

std::string transfer_target(const std::string& url, const std::string& file_name) {
    const std::string::size_type scheme_end = url.find("://");
    const std::string::size_type host = scheme_end == std::string::npos ? 0 : scheme_end + 3;
    const std::string::size_type path_end = std::min(url.find_first_of("?#", host), url.size());
    const std::string::size_type path = std::min(url.find('/', host), path_end);
    if (path != path_end && url[path_end - 1] != '/') return url;
    std::string name = path == path_end ? "/" : "";
    for (const char c : file_name) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            name += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02x", static_cast<unsigned char>(c));
            name += escaped;
        }
    }
    return url.substr(0, path_end) + name + url.substr(path_end);
}

std::vector<std::string> transfer_tool_arguments(const std::string& file, const std::string& header,
                                                 const std::string& url,
                                                 const transfer_limits& limits,
                                                 std::uint64_t size) {
    // "-q" works only as the very first argument.
    return {"curl",
            "-q",
            "-g",
            "-K",
            "-",
            "--connect-timeout",
            std::to_string(limits.connect.count()),
            "--speed-limit",
            std::to_string(limits.floor_bytes_per_second),
            "--speed-time",
            std::to_string(limits.slow_period.count()),
            "--max-time",
            std::to_string(overall_limit(limits, size).count()),
            "-X",
            "PUT",
            "-T",
            file,
            "-H",
            header,
            url};
}
