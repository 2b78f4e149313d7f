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

struct Tag {
    std::size_t end = 0;         // the position past its ">"
    std::size_t attributes = 0;  // one for each "=" outside quoted values
    bool closes_itself = false;  // it ends in "/>"
};

// Scans the tag that starts at `at` (its "<") up to its ">", outside quoted values.
Tag scan_tag(std::string_view text, std::size_t at) {
    Tag tag;
    char last = '<';
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '>') {
            tag.end = i + 1;
            tag.closes_itself = last == '/';
            return tag;
        }
        if (c == '=') ++tag.attributes;
        if (c == '"' || c == '\'') {
            i = text.find(c, i + 1);
            if (i == std::string_view::npos) break;
        }
        last = c;
    }
    tag.end = text.size();
    return tag;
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
    std::size_t depth = 0;  // of the elements open
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '<') {
            const std::size_t tag = std::min(text.find('<', at), text.size());
            if (!only_white_space(text.substr(at, tag - at))) ++counted.parts;
            at = tag;
            continue;
        }
        const auto marked =
            std::find_if(std::begin(marked_nodes), std::end(marked_nodes),
                         [&](const MarkedNode& m) { return starts_at(text, at, m.start); });
        if (marked != std::end(marked_nodes)) {
            ++counted.parts;
            at = past(text, at + marked->start.size(), marked->end);
            continue;
        }
        // The reader reads an end tag's attributes too. Its node goes as soon as it has matched
        // the element it ends; where no element is open, the reader keeps it.
        const bool end_tag = starts_at(text, at, "</");
        const Tag tag = scan_tag(text, at);
        if (!end_tag || depth == 0) ++counted.parts;
        counted.parts += tag.attributes;
        counted.most_attributes = std::max(counted.most_attributes, tag.attributes);
        if (end_tag && depth > 0) --depth;
        if (!end_tag && !tag.closes_itself) ++depth;
        at = tag.end;
    }
    return counted;
}

}  // namespace pvl
