/*
 * Finds a free name for a new entry by trying " (1)", " (2)" and so on until one is not taken. It
 * only looks and reserves nothing.
 */
#include "device/free_names.h"

#include <boost/filesystem/operations.hpp>
#include <string>

#include "core/Log.h"

namespace fs = boost::filesystem;

namespace HVS {
namespace {

// Does not follow links, so a dangling link takes its name too.
bool is_taken(const fs::path& path) {
    return fs::symlink_status(path).type() != fs::file_not_found;
}

// The final "/" of "a/" names no entry of its own; the number belongs to "a".
fs::path without_final_separators(const fs::path& path) {
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// "song.bin" becomes "song (1).bin", but a folder "v1.2" becomes "v1.2 (1)", its dot starting no
// extension.
fs::path numbered(const fs::path& path, bool is_folder, int number) {
    const std::string mark = " (" + std::to_string(number) + ")";
    if (is_folder) return path.string() + mark;
    const fs::path name = path.filename();
    return path.parent_path() / (name.stem().string() + mark + name.extension().string());
}

}  // namespace

fs::path get_not_exist_path(const fs::path& wanted, bool is_folder) {
    const fs::path path = without_final_separators(wanted);
    // A free name goes back as given, final "/" included; numbered ones have none.
    if (!is_taken(path)) return wanted;
    for (int number = 1;; ++number) {
        const fs::path candidate = numbered(path, is_folder, number);
        LOG(trace) << (is_folder ? "Try to check path: " : "Try to check file: ") << candidate;
        if (!is_taken(candidate)) return candidate;
    }
}

}  // namespace HVS
