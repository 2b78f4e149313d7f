// The pieces of the share tool's argument lists: user lists, names and protocols.

#include "device/shares/share_arguments.h"

#include <algorithm>

#include "device/constants.h"

namespace HVS {
namespace shares {
namespace {

constexpr std::string_view share_protocols[] = {words::cifs, words::http, words::afp};

std::string joined(const std::vector<std::string>& names, char separator) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += separator;
        text += names[i];
    }
    return text;
}

}  // namespace

void user_lists::add(const std::string& name, std::string_view access) {
    if (access == words::read_write) {
        readers.push_back(name);
        writers.push_back(name);
    } else if (access == words::read_only) {
        readers.push_back(name);
    }
}

std::string protocol_argument(std::string_view protocol, const user_lists& lists) {
    return "-" + std::string(protocol) + "=" + joined(lists.readers, ',') + ":" +
           joined(lists.writers, ',');
}

bool is_share_protocol(std::string_view name) {
    return std::find(std::begin(share_protocols), std::end(share_protocols), name) !=
           std::end(share_protocols);
}

bool is_acceptable_share_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || c == '"' || byte < 0x20 || byte == 0x7f;
    });
}

void finish_arguments(std::vector<std::string>& arguments, const std::vector<std::string>& named) {
    for (auto& argument : arguments) std::replace(argument.begin(), argument.end(), '\\', '/');
    for (const auto protocol : share_protocols) {
        if (std::find(named.begin(), named.end(), protocol) == named.end())
            arguments.push_back("-" + std::string(protocol) + "=:");
    }
}

std::string command_text(const std::vector<std::string>& arguments) {
    std::string text(words::share_tool);
    for (const auto& argument : arguments) text += " " + argument;
    return text;
}

}  // namespace shares
}  // namespace HVS
