#include "pvl/document_parts.h"

#include <algorithm>

namespace pvl {
namespace {

// The position just past the first `end` at or after `from`, or the text's end.
std::size_t past(std::string_view text, std::size_t from, std::string_view end) {
    const std::size_t found = text.find(end, from);
    return found == std::string_view::npos ? text.size() : found + end.size();
}

// The reader makes no text of white space alone before a tag.
bool only_white_space(std::string_view text) {
    return text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
}

bool starts_at(std::string_view text, std::size_t at, std::string_view start) {
    return text.compare(at, start.size(), start) == 0;
}

// Scans the tag that starts at `at` (its "<") up to its ">", outside quoted values, and counts an
// attribute for each "=" there. Returns the position past the tag.
std::size_t scan_tag(std::string_view text, std::size_t at, std::size_t& attributes) {
    attributes = 0;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '>') return i + 1;
        if (c == '=') ++attributes;
        if (c == '"' || c == '\'') {
            i = text.find(c, i + 1);
            if (i == std::string_view::npos) return text.size();
        }
    }
    return text.size();
}

// Constructs that end at a fixed mark: each is one node whatever it holds.
struct MarkedNode {
    std::string_view start;
    std::string_view end;
};

constexpr MarkedNode marked_nodes[] = {
    {"<!--", "-->"},
    {"<![CDATA[", "]]>"},
    {"<?", "?>"},
    {"<!", ">"},
};

}  // namespace

DocumentParts count_document_parts(std::string_view text) {
    DocumentParts counted;
    std::size_t at = 0;
    while (at < text.size()) {
        if (starts_at(text, at, "</")) {
            // An end tag: the reader's node for it goes as soon as it has matched.
            at = past(text, at, ">");
            continue;
        }
        if (text[at] != '<') {
            const std::size_t tag = std::min(text.find('<', at), text.size());
            if (!only_white_space(text.substr(at, tag - at))) ++counted.parts;
            at = tag;
            continue;
        }
        ++counted.parts;
        const auto marked =
            std::find_if(std::begin(marked_nodes), std::end(marked_nodes),
                         [&](const MarkedNode& m) { return starts_at(text, at, m.start); });
        if (marked != std::end(marked_nodes)) {
            at = past(text, at + marked->start.size(), marked->end);
            continue;
        }
        std::size_t attributes = 0;
        at = scan_tag(text, at, attributes);
        counted.parts += attributes;
        counted.most_attributes = std::max(counted.most_attributes, attributes);
    }
    return counted;
}

}  // namespace pvl
