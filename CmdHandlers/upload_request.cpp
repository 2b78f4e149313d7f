#include "CmdHandlers/upload_request.h"

#include <cctype>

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

std::vector<std::string> upload_arguments(const std::string& path, const std::string& header,
                                          const std::string& url) {
    // "-q" works only as the very first argument.
    return {"curl", "-q", "-g", "-K", "-", "-X", "PUT", "-T", path, "-H", header, url};
}
