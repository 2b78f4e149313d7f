#include <algorithm>
#include <boost/regex.hpp>
#include <charconv>
#include <limits>

#include "device/volumes.h"

namespace HVS::volumes {
namespace {

constexpr std::int64_t kibibyte = 1024;
constexpr std::int64_t mebibyte = 1048576;

// df's mount column is read only as far as it holds word characters and "/".
const boost::regex& df_line_pattern() {
    static const boost::regex pattern(
        R"(([\w\d//]+)\s+(\d+)\s+(\d+)\s+(\d+)\s+\d+%\s+([\w\d//]+))");
    return pattern;
}

const boost::regex& header_pattern() {
    static const boost::regex pattern(R"(([0-9]*)\s+([0-9]*)\s+([0-9]*)\s+)");
    return pattern;
}

// Group 4 is the mount path and one more character. Its "\s" would run over line ends, so each
// line is matched by itself.
const boost::regex& volume_line_pattern() {
    static const boost::regex pattern(
        R"(([\d]+)\s+([\w\d\/_ -]+)\s+[\d\w -_]*\s+[\d\w -_]*\s+([\w\:\\\w\d\-_\(\)]+)\s+([\w\d\/_]+)\s+)");
    return pattern;
}

/// `digits` times `unit`, or nothing when it is not a number or the product leaves 64 bits.
std::optional<std::int64_t> scaled(const boost::csub_match& digits, std::int64_t unit) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.first, digits.second, value);
    if (digits.first == digits.second || error != std::errc() || end != digits.second ||
        value > std::numeric_limits<std::int64_t>::max() / unit) {
        return std::nullopt;
    }
    return value * unit;
}

Header read_header(const boost::cmatch& match) {
    Header header;
    for (int group = 0; group < 3; ++group) header.groups[group] = match.str(group + 1);
    // A size converted before a failure stays; the free space is not tried after a bad capacity.
    const auto capacity = scaled(match[2], mebibyte);
    if (!capacity) return header;
    header.capacity = *capacity;
    const auto free = scaled(match[3], mebibyte);
    if (!free) return header;
    header.free = *free;
    header.converted = true;
    return header;
}

VolumeLine read_volume_line(const boost::cmatch& match, std::size_t position) {
    VolumeLine line;
    line.share_number = match.str(1);
    line.volume.name = match.str(2);
    line.volume.drive = match.str(3);
    const std::string path = match.str(4);
    line.volume.fs_path = path.substr(0, path.size() - 1);
    line.volume.id = "usb" + std::to_string(position);
    return line;
}

void read_volume_lines(const char* begin, const char* end, Listing& listing) {
    while (begin != end) {
        const char* line_end = std::find(begin, end, '\n');
        if (line_end != end) ++line_end;
        boost::cmatch match;
        if (boost::regex_search(begin, line_end, match, volume_line_pattern())) {
            listing.lines.push_back(read_volume_line(match, listing.lines.size()));
        }
        begin = line_end;
    }
}

const USBVolume* df_entry_holding(const std::vector<USBVolume>& entries, std::string_view path) {
    const USBVolume* best = nullptr;
    for (const auto& entry : entries) {
        const std::string_view mount = entry.fs_path;
        const bool holds = path.substr(0, mount.size()) == mount &&
                           (path.size() == mount.size() || path[mount.size()] == '/');
        if (holds && (!best || mount.size() >= best->fs_path.size())) best = &entry;
    }
    return best;
}

}  // namespace

Listing parse_volume_lines(std::string_view text) {
    Listing listing;
    const char* const end = text.data() + text.size();
    boost::cmatch header;
    if (!boost::regex_search(text.data(), end, header, header_pattern())) return listing;
    listing.header = read_header(header);
    try {
        read_volume_lines(header[0].second, end, listing);
    } catch (const boost::regex_error& error) {
        listing.pattern_error = error.what();
    }
    return listing;
}

std::vector<USBVolume> parse_df_entries(std::string_view text) {
    std::vector<USBVolume> entries;
    const char* const end = text.data() + text.size();
    boost::cmatch match;
    for (const char* begin = text.data(); boost::regex_search(begin, end, match, df_line_pattern());
         begin = match[0].second) {
        USBVolume entry;
        entry.fs_path = match.str(5);
        const auto capacity = scaled(match[2], kibibyte);
        const auto free = scaled(match[4], kibibyte);
        if (entry.fs_path.size() < 4 || !capacity || !free) continue;
        entry.capacity = *capacity;
        entry.free = *free;
        entries.push_back(std::move(entry));
    }
    return entries;
}

void set_sizes(USBVolume& volume, const std::vector<USBVolume>& df_entries, const Header& header) {
    const USBVolume* entry = df_entry_holding(df_entries, volume.fs_path);
    volume.capacity = entry ? entry->capacity : header.capacity;
    volume.free = entry ? entry->free : header.free;
}

}  // namespace HVS::volumes
