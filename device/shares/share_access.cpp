// The decision behind the share test: which listed share holds a path, and who may use it.

#include "device/shares/share_access.h"

#include <optional>

#include "core/Log.h"
#include "device/constants.h"
#include "device/paths/lexical_paths.h"
#include "device/paths/reached_path.h"
#include "device/shares/permissions.h"

namespace HVS {
namespace shares {
namespace {

bool grants_reading(const std::string& access) {
    return access == words::read_write || access == words::read_only;
}

bool grants_writing(const std::string& access) { return access == words::read_write; }

// What sets the two checks apart.
struct check_rules {
    const char* name;
    bool (*grants)(const std::string& access);
    bool empty_user_is_enough;
    const char* share_record;  // written before each share is compared
    bool logs_path_pair;
    bool failure_shows_normal_path;
};

// clang-format off
const check_rules read_rules{"HVS::shares::has_read_permission", grants_reading,
                             /*empty_user_is_enough=*/true, "checking share with path ",
                             /*logs_path_pair=*/true, /*failure_shows_normal_path=*/true};
const check_rules write_rules{"HVS::shares::has_write_permission", grants_writing,
                              /*empty_user_is_enough=*/false, "Path is ",
                              /*logs_path_pair=*/false, /*failure_shows_normal_path=*/false};
// clang-format on

enum class verdict { grant, refuse, no_protocol, undecided };

// The answer of one share that holds the path.
verdict ask_share(const check_rules& rules, const share& holder, const std::string& user,
                  const std::string& owner) {
    if (holder.protocols.empty()) {
        LOG(error) << "Cannot find any protocol";
        return verdict::no_protocol;
    }
    LOG(debug) << "Path is found";
    if (user.empty() && rules.empty_user_is_enough) return verdict::grant;
    const protocol& access = holder.protocols.front();
    if (!owner.empty() && user == owner)
        return rules.grants(access.owner_access) ? verdict::grant : verdict::refuse;
    for (const share_user& entry : access.users) {
        LOG(debug) << "User is " << entry.name << " need " << user;
        if (entry.name != user) continue;
        if (rules.grants(entry.access)) return verdict::grant;
        LOG(error) << "User hasn't permission to write. User " << user << " has " << entry.access
                   << " permissions.";
        return verdict::refuse;
    }
    return rules.grants(access.default_access) ? verdict::grant : verdict::undecided;
}

// The first share that holds `path` and answers decides; `announce` writes the walk's records.
verdict walk(const check_rules& rules, const std::list<share>& listed, const std::string& user,
             const std::string& owner, const std::string& path, bool announce) {
    for (const share& candidate : listed) {
        if (announce) LOG(debug) << rules.share_record << candidate.path;
        if (!share_folder_holds(candidate.path, path)) continue;
        const verdict answer = ask_share(rules, candidate, user, owner);
        if (answer != verdict::undecided) return answer;
    }
    return verdict::undecided;
}

// The listed shares with each folder where it really lies; a folder that cannot be resolved
// holds nothing.
std::list<share> with_reached_folders(std::list<share> listed) {
    for (share& each : listed) each.path = reached_path(each.path).value_or("");
    return listed;
}

bool grants_real_place(const check_rules& rules, const std::list<share>& listed,
                       const std::string& owner, const std::string& user,
                       const std::string& place) {
    return walk(rules, with_reached_folders(listed), user, owner, place, false) == verdict::grant;
}

bool check(const check_rules& rules, const std::list<share>& listed, const std::string& owner,
           const std::string& user, const std::string& path) {
    if (path.find('\0') != std::string::npos) {
        LOG(error) << rules.name << " - refusing a path that holds a NUL byte";
        return false;
    }
    const std::string normal = get_real_path(path);
    if (rules.logs_path_pair) LOG(debug) << "path is " << path << " ; and real path is " << normal;
    const std::string& shown = rules.failure_shows_normal_path ? normal : path;
    const verdict answer = walk(rules, listed, user, owner, normal, true);
    if (answer == verdict::refuse) return false;
    if (answer != verdict::grant) {
        LOG(error) << rules.name << " - cannot find share with path " << shown;
        return false;
    }
    // The text may pass through links that lead elsewhere: the place really reached must be
    // granted as well.
    const std::optional<std::string> reached = reached_path(path);
    if (reached && grants_real_place(rules, listed, owner, user, *reached)) return true;
    LOG(error) << rules.name << " - path leads out of the shares: " << shown;
    return false;
}

// Where a share's folder lies as an entry, and where the folder itself is when that entry is a
// link: removing or renaming either would take the share's folder away.
std::list<std::string> folder_places(const share& listed) {
    std::list<std::string> places;
    if (listed.path.empty()) return places;
    for (const auto& place : {reached_entry(listed.path), reached_path(listed.path)}) {
        if (place) places.push_back(*place);
    }
    return places;
}

}  // namespace

bool lies_in_real_share_folder(const std::list<share>& listed, const std::string& place) {
    return grants_real_place(read_rules, listed, "", "", place);
}

bool holds_share_folder(const std::list<share>& listed, const std::string& path) {
    const std::optional<std::string> entry = reached_entry(path);
    if (!entry) return true;
    for (const share& each : listed) {
        for (const std::string& folder : folder_places(each)) {
            if (share_folder_holds(*entry, folder)) return true;
        }
    }
    return false;
}

bool may_access(access_kind kind, const std::list<share>& listed, const std::string& owner,
                const std::string& user, const std::string& path) {
    return check(kind == access_kind::read ? read_rules : write_rules, listed, owner, user, path);
}

}  // namespace shares
}  // namespace HVS
