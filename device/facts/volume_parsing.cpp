// Reading the volume listings of df and of the file-sharing tool.

#include <charconv>
#include <limits>

#include "device/facts/volumes.h"
#include "device/tools/text_pattern.h"

namespace HVS::volumes {
namespace {

constexpr std::int64_t kibibyte = 1024;
constexpr std::int64_t mebibyte = 1048576;

// df's mount column is read only as far as it holds word characters and "/".
const text_pattern& df_line_pattern() {
    static const text_pattern& pattern =
        *new text_pattern(R"(([\w\d//]+)\s+(\d+)\s+(\d+)\s+(\d+)\s+\d+%\s+([\w\d//]+))");
    return pattern;
}

const text_pattern& header_pattern() {
    static const text_pattern& pattern = *new text_pattern(R"(([0-9]*)\s+([0-9]*)\s+([0-9]*)\s+)");
    return pattern;
}

// Group 4 is the mount path and one more character. Its "\s" would run over line ends, so each
// line is matched by itself.
const text_pattern& volume_line_pattern() {
    static const text_pattern& pattern = *new text_pattern(
        R"(([\d]+)\s+([\w\d\/_ -]+)\s+[\d\w -_]*\s+[\d\w -_]*\s+([\w\:\\\w\d\-_\(\)]+)\s+([\w\d\/_]+)\s+)");
    return pattern;
}

/// `digits` times `unit`, or nothing when it is not a number or the product leaves 64 bits.
std::optional<std::int64_t> scaled(std::string_view digits, std::int64_t unit) {
    std::int64_t value = 0;
    const char* const last = digits.data() + digits.size();
    const auto [end, error] = std::from_chars(digits.data(), last, value);
    if (digits.empty() || error != std::errc() || end != last ||
        value > std::numeric_limits<std::int64_t>::max() / unit) {
        return std::nullopt;
    }
    return value * unit;
}

Header read_header(const pattern_match& match) {
    Header header;
    for (int group = 0; group < 3; ++group) header.groups[group] = match.groups[group + 1];
    // A size converted before a failure stays; the free space is not tried after a bad capacity.
    const auto capacity = scaled(match.groups[2], mebibyte);
    if (!capacity) return header;
    header.capacity = *capacity;
    const auto free = scaled(match.groups[3], mebibyte);
    if (!free) return header;
    header.free = *free;
    header.converted = true;
    return header;
}

VolumeLine read_volume_line(const pattern_match& match, std::size_t position) {
    VolumeLine line;
    line.share_number = match.groups[1];
    line.volume.name = match.groups[2];
    line.volume.drive = match.groups[3];
    const std::string_view path = match.groups[4];
    line.volume.fs_path = path.substr(0, path.size() - 1);
    line.volume.id = "usb" + std::to_string(position);
    return line;
}

void read_volume_lines(std::string_view text, Listing& listing) {
    while (!text.empty()) {
        const auto feed = text.find('\n');
        const auto length = feed == std::string_view::npos ? text.size() : feed + 1;
        if (const auto match = volume_line_pattern().search(text.substr(0, length))) {
            listing.lines.push_back(read_volume_line(*match, listing.lines.size()));
        }
        text.remove_prefix(length);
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
    const auto header = header_pattern().search(text);
    if (!header) return listing;
    listing.header = read_header(*header);
    try {
        read_volume_lines(text.substr(header->end(0)), listing);
    } catch (const std::exception& error) {
        // Only memory can run out here: the matcher itself never gives up.
        listing.pattern_error = error.what();
    }
    return listing;
}

std::vector<USBVolume> parse_df_entries(std::string_view text) {
    std::vector<USBVolume> entries;
    while (const auto match = df_line_pattern().search(text)) {
        text.remove_prefix(match->end(0));
        USBVolume entry;
        entry.fs_path = match->groups[5];
        const auto capacity = scaled(match->groups[2], kibibyte);
        const auto free = scaled(match->groups[4], kibibyte);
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
