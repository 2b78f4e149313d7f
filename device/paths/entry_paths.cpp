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

folder_and_name split_entry(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    if (path == "/") return {"/", ""};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool is_plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

bool holds_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

}  // namespace HVS
