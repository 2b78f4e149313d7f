#include "CmdHandlers/header_params.h"

#include <strings.h>

#include "core/Log.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view skip_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    return text;
}

// The offset of the ";" that ends the item at the start of `text`, quotes respected.
std::size_t item_end(std::string_view text) {
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        if (text[i] == ';' && !quoted) return i;
    }
    return text.size();
}

bool names_key(std::string_view item, std::string_view key) {
    return item.size() > key.size() && item[key.size()] == '=' &&
           strncasecmp(item.data(), key.data(), key.size()) == 0;
}

std::optional<std::string> value_of(std::string_view value) {
    if (!value.empty() && value.front() == '"') {
        const auto close = value.find('"', 1);
        if (close == std::string_view::npos) return std::nullopt;
        return std::string(value.substr(1, close - 1));
    }
    std::size_t end = 0;
    while (end < value.size() && !is_blank(value[end])) ++end;
    return std::string(value.substr(0, end));
}

}  // namespace

std::optional<std::string> find_param(std::string_view text, std::string_view key) {
    while (!text.empty()) {
        const std::size_t end = item_end(text);
        const std::string_view item = skip_blanks(text.substr(0, end));
        if (names_key(item, key)) return value_of(item.substr(key.size() + 1));
        text.remove_prefix(end == text.size() ? end : end + 1);
    }
    return std::nullopt;
}

std::string read_param(std::string_view text, std::string_view key) {
    std::optional<std::string> value = find_param(text, key);
    if (!value) return {};
    LOG(debug) << "found param : " << *value;
    return std::move(*value);
}

std::string get_boundary(std::string_view content_type) {
    return find_param(content_type, "boundary").value_or("");
}
