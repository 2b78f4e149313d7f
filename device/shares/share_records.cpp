// Turning a share line into a share record, given the volumes, users and owner.

#include "device/shares/share_records.h"

#include <algorithm>
#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/split.hpp>

#include "core/Log.h"
#include "device/constants.h"

namespace HVS::shares {
namespace {

// The first volume whose drive form equals the share's path or occurs anywhere in it.
const USBVolume* volume_holding(const std::string& local_path,
                                const std::vector<USBVolume>& volumes) {
    for (const auto& volume : volumes) {
        LOG(debug) << "desc " << volume.id;
        LOG(debug) << "path on fs " << volume.fs_path;
        LOG(debug) << "local path of share " << volume.drive;
        LOG(debug) << "local path " << local_path;
        if (local_path.find(volume.drive) != std::string::npos) return &volume;
    }
    return nullptr;
}

void place_on_volume(share& listed, const std::vector<USBVolume>& volumes) {
    LOG(debug) << "********************* GOT VOLUMES ******************** " << volumes.size();
    const USBVolume* volume = volume_holding(listed.local_path, volumes);
    if (volume == nullptr) return;
    listed.volume_id = volume->id;
    listed.path = volume->fs_path;
    if (volume->drive == listed.local_path) {
        LOG(debug) << "v->drive == path. Using real path: " << volume->fs_path;
        return;
    }
    // The first three characters are the drive part ("C:\"); the rest is the folder.
    if (listed.local_path.size() >= 4) {
        listed.path += "/" + boost::replace_all_copy(listed.local_path.substr(3), "\\", "/");
    }
    LOG(debug) << "drive is found in path. Using real path: " << listed.path;
}

bool lists_name(const std::string& names, const std::string& name) {
    std::vector<std::string> entries;
    boost::split(entries, names, boost::is_any_of(","));
    return std::find(entries.begin(), entries.end(), name) != entries.end();
}

void add_listed_user(protocol& access, const std::string& name, const std::string& rights,
                     const std::vector<users::user>& users) {
    const auto known = std::find_if(users.begin(), users.end(),
                                    [&](const users::user& user) { return user.name == name; });
    if (known == users.end()) return;
    share_user entry;
    entry.id = known->id;
    entry.access = rights;
    entry.name = name;
    access.users.push_back(entry);
}

void add_name(protocol& access, const std::string& name, const std::string& writers,
              const std::vector<users::user>& users, const std::string& owner) {
    const std::string rights(lists_name(writers, name) ? words::read_write : words::read_only);
    if (name == owner) {
        access.owner_access = rights;
        add_listed_user(access, name, rights, users);
    } else if (name == words::everyone) {
        access.default_access = rights;
    } else if (name == words::anonymous) {
        LOG(debug) << "Anonymous access enabled";
        access.guest_access = rights;
    } else {
        add_listed_user(access, name, rights, users);
    }
}

// The list reads "readers:writers", each a comma-separated list of names; every reader is named
// in the first part, pseudo-users included.
protocol protocol_of(const std::string& list, const std::vector<users::user>& users,
                     const std::string& owner) {
    protocol access;
    access.default_access = words::disabled;
    access.owner_access = words::read_write;
    const auto colon = list.find(':');
    std::string readers = list.substr(0, colon);
    const std::string writers = list.substr(colon + 1);
    while (!readers.empty()) {
        LOG(debug) << "Found new user";
        const auto comma = readers.find(',');
        const std::string name = readers.substr(0, comma);
        readers.erase(0, comma == std::string::npos ? readers.size() : comma + 1);
        LOG(debug) << name;
        add_name(access, name, writers, users, owner);
    }
    return access;
}

}  // namespace

share share_of_line(const share_line& line, const std::vector<USBVolume>& volumes,
                    const std::vector<users::user>& users, const std::string& owner) {
    // Each share line is one match: the whole pattern and its five groups.
    LOG(debug) << " ssss " << 6;
    share listed;
    listed.id = line.id;
    listed.name = line.name;
    listed.local_path = line.local_path;
    place_on_volume(listed, volumes);
    if (line.access_list) {
        LOG(debug) << "Users are " << *line.access_list;
        if (line.access_list->find(':') != std::string::npos) {
            listed.protocols.push_back(protocol_of(*line.access_list, users, owner));
        }
    }
    if (listed.volume_id.empty()) {
        LOG(error) << "Cannot find path in nasctl_samba!! " << listed.local_path;
    }
    return listed;
}

}  // namespace HVS::shares
