// Reading the share tool's listing into share lines.

#include "device/shares/share_lines.h"

#include "device/tools/text_pattern.h"

namespace HVS::shares {
namespace {

const text_pattern& share_line_pattern() {
    static const text_pattern& pattern =
        *new text_pattern(R"re(([0-9]*)\s*([0-9]*)\s*([0-9]*)\s*"([\w_-]*)"\s*"(\S*)"?)re");
    return pattern;
}

// The access list lies in the share's own entry, so a share without one never takes the list of
// a share printed after it.
std::optional<std::string> access_list_in(std::string_view entry) {
    static constexpr std::string_view opening = "cifs:(";
    static constexpr std::string_view closing = "),";
    const auto start = entry.find(opening);
    if (start == std::string_view::npos) return std::nullopt;
    const auto first = start + opening.size();
    const auto end = entry.find(closing, first);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(entry.substr(first, end - first));
}

share_line line_of(const pattern_match& match) {
    share_line line;
    line.id = match.groups[1];
    line.name = match.groups[4];
    // The path group runs over the closing quote of the path; its last character is that.
    line.local_path = match.groups[5].substr(0, match.groups[5].size() - 1);
    return line;
}

}  // namespace

std::vector<share_line> parse_share_lines(std::string_view output) {
    std::vector<share_line> lines;
    auto match = share_line_pattern().search(output);
    while (match && !match->groups[5].empty()) {
        share_line line = line_of(*match);
        // The share's entry runs from its path to the next share line; the search goes on after
        // the path.
        const std::string_view searched = match->text;
        const std::size_t entry_start = match->begin(5);
        const std::size_t rest_start = match->end(5);
        match = share_line_pattern().search(searched.substr(rest_start));
        const std::size_t entry_end = match ? rest_start + match->begin(0) : searched.size();
        line.access_list = access_list_in(searched.substr(entry_start, entry_end - entry_start));
        lines.push_back(line);
    }
    return lines;
}

}  // namespace HVS::shares
