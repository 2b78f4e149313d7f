// Text operations on device paths: lexical normalisation and the share folder test.

#include "device/paths/lexical_paths.h"

#include <vector>

namespace HVS {
namespace {

// Splits as a POSIX path is iterated: the root "/", then each name. (The "." that a final "/"
// would add is dropped by the only caller anyway.)
std::vector<std::string_view> path_elements(std::string_view path) {
    std::vector<std::string_view> elements;
    if (!path.empty() && path.front() == '/') elements.push_back("/");
    std::string_view rest = path;
    while (!rest.empty()) {
        const auto end = rest.find('/');
        const auto name = rest.substr(0, end);
        if (!name.empty()) elements.push_back(name);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return elements;
}

}  // namespace

std::string lexically_normal_path(std::string_view path) {
    std::vector<std::string_view> kept;
    for (const auto element : path_elements(path)) {
        if (element == ".") continue;
        if (element == "..") {
            // The first element (the root, or a relative path's first name) is never removed:
            // a ".." that would remove it ends the path.
            if (kept.size() < 2) break;
            kept.pop_back();
            continue;
        }
        kept.push_back(element);
    }
    std::string joined;
    for (const auto element : kept) {
        if (!joined.empty() && joined != "/") joined += '/';
        joined += element;
    }
    return joined;
}

bool share_folder_holds(std::string_view share_path, std::string_view path) {
    while (share_path.size() > 1 && share_path.back() == '/') share_path.remove_suffix(1);
    if (share_path.empty()) return false;
    if (path.substr(0, share_path.size()) != share_path) return false;
    return path.size() == share_path.size() || share_path.back() == '/' ||
           path[share_path.size()] == '/';
}

}  // namespace HVS
