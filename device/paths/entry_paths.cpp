// Turning a request's folder and entry name into the entry's path, as text.

#include "device/paths/entry_paths.h"

namespace fs = boost::filesystem;

namespace HVS {
namespace {

// Walks the name's elements lexically; the entry lies below the folder only when some element
// remains and no ".." ever climbs past the folder.
bool lies_below_its_folder(const std::string& name) {
    int depth = 0;
    for (const fs::path& element : fs::path(name)) {
        if (element == "." || element == "/") continue;
        depth += element == ".." ? -1 : 1;
        if (depth < 0) return false;
    }
    return depth > 0;
}

// A lone "/" stays: it names the root.
std::string_view without_final_slashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

}  // namespace

fs::path join(const fs::path& folder, const std::string& name) {
    const std::string& text = folder.string();
    if (name.empty()) return folder;
    if (text.empty() || text.back() == '/' || name.front() == '/') return text + name;
    return text + '/' + name;
}

std::optional<fs::path> entry_of(const std::string& folder, const std::string& name) {
    if (holds_nul(folder) || holds_nul(name) || !lies_below_its_folder(name)) return std::nullopt;
    return join(folder, name);
}

std::string entry_name(std::string_view path) {
    const std::string_view whole = without_final_slashes(path);
    if (whole == "/") return {};
    return std::string(whole.substr(whole.rfind('/') + 1));
}

std::string parent_of(std::string_view path) {
    const std::string_view whole = without_final_slashes(path);
    const auto slash = whole.rfind('/');
    if (slash == std::string_view::npos) return ".";
    return std::string(slash == 0 ? "/" : whole.substr(0, slash));
}

bool is_plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

bool holds_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

}  // namespace HVS
