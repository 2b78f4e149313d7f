// Where a path really leads on this device, every link on the way followed.

#include "device/paths/reached_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

namespace HVS {
namespace {

// The kernel's own limit on links followed while resolving one path.
constexpr int max_links = 40;

std::deque<std::string> names_of(std::string_view path) {
    std::deque<std::string> names;
    while (!path.empty()) {
        const auto end = path.find('/');
        if (end != 0) names.emplace_back(path.substr(0, end));
        if (end == std::string_view::npos) break;
        path.remove_prefix(end + 1);
    }
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    if (names.empty()) return "/";
    std::string text;
    for (const auto& name : names) text += "/" + name;
    return text;
}

std::optional<std::string> link_target(const std::string& link) {
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    return target;
}

std::optional<std::string> working_folder() {
    std::string folder(PATH_MAX, '\0');
    if (::getcwd(folder.data(), folder.size()) == nullptr) return std::nullopt;
    folder.resize(folder.find('\0'));
    return folder;
}

}  // namespace

std::optional<std::string> reached_path(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return std::nullopt;
    std::deque<std::string> pending = names_of(path);
    if (path.empty() || path.front() != '/') {
        const auto start = working_folder();
        if (!start) return std::nullopt;
        auto base = names_of(*start);
        pending.insert(pending.begin(), base.begin(), base.end());
    }
    std::vector<std::string> reached;
    int links = 0;
    while (!pending.empty()) {
        std::string name = std::move(pending.front());
        pending.pop_front();
        if (name == ".") continue;
        if (name == "..") {
            if (!reached.empty()) reached.pop_back();
            continue;
        }
        reached.push_back(std::move(name));
        const std::string here = joined(reached);
        struct stat entry {};
        if (::lstat(here.c_str(), &entry) != 0) {
            // Nothing there to follow: what a creation would make is the name itself.
            if (errno == ENOENT || errno == ENOTDIR) continue;
            return std::nullopt;
        }
        if (!S_ISLNK(entry.st_mode)) continue;
        const auto target = link_target(here);
        if (!target || ++links > max_links) return std::nullopt;
        reached.pop_back();
        if (!target->empty() && target->front() == '/') reached.clear();
        auto through = names_of(*target);
        pending.insert(pending.begin(), through.begin(), through.end());
    }
    return joined(reached);
}

std::optional<std::string> reached_entry(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return reached_path(path);
    const std::string_view folder =
        slash == std::string_view::npos ? "." : path.substr(0, slash + 1);
    auto place = reached_path(folder);
    if (!place || name.find('\0') != std::string_view::npos) return std::nullopt;
    if (place->back() != '/') *place += '/';
    return *place + std::string(name);
}

}  // namespace HVS
