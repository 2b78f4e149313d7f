#include "device/share_lines.h"

#include <boost/regex.hpp>

namespace HVS::shares {
namespace {

const boost::regex& share_line_pattern() {
    static const boost::regex pattern(
        R"re(([0-9]*)\s*([0-9]*)\s*([0-9]*)\s*"([\w_-]*)"\s*"(\S*)"?)re");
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

share_line line_of(const boost::cmatch& match) {
    share_line line;
    line.id = match[1].str();
    line.name = match[4].str();
    // The path group runs over the closing quote of the path; its last character is that.
    line.local_path = std::string(match[5].first, match[5].second - 1);
    return line;
}

}  // namespace

std::vector<share_line> parse_share_lines(std::string_view output) {
    const char* const text_end = output.data() + output.size();
    std::vector<share_line> lines;
    boost::cmatch match;
    const char* from = output.data();
    bool found = boost::regex_search(from, text_end, match, share_line_pattern());
    while (found && match[5].length() > 0) {
        share_line line = line_of(match);
        const char* const entry_start = match[5].first;
        from = match[5].second;
        found = boost::regex_search(from, text_end, match, share_line_pattern());
        const char* const entry_end = found ? match[0].first : text_end;
        line.access_list = access_list_in(
            std::string_view(entry_start, static_cast<std::size_t>(entry_end - entry_start)));
        lines.push_back(line);
    }
    return lines;
}

}  // namespace HVS::shares
