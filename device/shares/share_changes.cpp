// Creating, rewriting and removing shares through the router's share tool.

#include "device/shares/share_changes.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <functional>
#include <optional>
#include <vector>

#include "core/Log.h"
#include "device/constants.h"
#include "device/facts/system_facts.h"
#include "device/facts/volumes.h"
#include "device/shares/share_arguments.h"
#include "device/shares/shares.h"
#include "device/tools/run_tool.h"
#include "device/users/users.h"

namespace HVS {
namespace shares {
namespace {

// The id that the user listing gives the registration owner.
constexpr std::string_view owner_id = "1";

using list_maker = std::function<user_lists(const protocol&)>;

std::string property(const std::map<std::string, std::string>& properties, const char* key) {
    const auto found = properties.find(key);
    return found == properties.end() ? std::string() : found->second;
}

void add_listed_user(user_lists& lists, const std::vector<users::user>& listed,
                     const share_user& entry) {
    const auto found = std::find_if(listed.begin(), listed.end(),
                                    [&](const users::user& each) { return each.id == entry.id; });
    if (found == listed.end()) {
        LOG(error) << "cannot find user with user_id = " << entry.id;
        return;
    }
    lists.add(found->name, entry.access);
}

user_lists lists_for_adding(const protocol& request, const std::vector<users::user>& listed) {
    user_lists lists;
    for (const share_user& entry : request.users) {
        if (entry.id == owner_id)
            lists.add(std::string(words::everyone), words::read_write);
        else
            add_listed_user(lists, listed, entry);
        LOG(debug) << "share_add: user_id = " << entry.id;
    }
    return lists;
}

user_lists lists_for_editing(const protocol& request, const std::vector<users::user>& listed,
                             const std::string& owner) {
    user_lists lists;
    for (const share_user& entry : request.users) {
        // With no owner set, nobody holds id "1": the lookup reports it unknown.
        if (entry.id == owner_id && !owner.empty())
            lists.add(owner, entry.access);
        else
            add_listed_user(lists, listed, entry);
    }
    lists.add(std::string(words::everyone), property(request.properties, "Default_Access"));
    // "0" is what our own share reply prints for "no guests", so a share read and written back
    // must not open to guests.
    const std::string guests = property(request.properties, "Allow_Guest_Access");
    if (!guests.empty() && guests != "0") {
        LOG(debug) << "adding anonymous access";
        lists.add(std::string(words::anonymous), words::read_write);
    }
    return lists;
}

// Appends one argument per protocol that the tool knows, then finishes the list.
void add_protocols(std::vector<std::string>& arguments, const share& request,
                   const list_maker& lists_of) {
    std::vector<std::string> named;
    for (const protocol& each : request.protocols) {
        if (!is_share_protocol(each.name)) {
            LOG(error) << "A share request names a protocol other than cifs, http and afp; it is "
                          "left out";
            continue;
        }
        arguments.push_back(protocol_argument(each.name, lists_of(each)));
        named.push_back(each.name);
    }
    finish_arguments(arguments, named);
}

// A folder there is used (false), nothing there is created (true); anything else (a link too)
// takes the name (nothing).
std::optional<bool> prepare_share_folder(const std::string& folder) {
    namespace fs = boost::filesystem;
    const fs::file_status status = fs::symlink_status(folder);
    if (fs::is_directory(status)) return false;
    if (fs::exists(status)) {
        LOG(error) << "cannot create directory for share - there is a file with the same name.";
        return std::nullopt;
    }
    if (!fs::create_directories(folder)) {
        LOG(error) << "cannot create directory for share.\n";
        return false;
    }
    return true;
}

// Only an empty folder goes: nothing can have been put in it yet, but if something was, it stays.
void remove_made_folder(const std::string& folder) {
    boost::system::error_code failure;
    boost::filesystem::remove(folder, failure);
    if (failure) LOG(error) << "Cannot remove the folder made for the share: " << failure.message();
}

bool run_share_tool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{std::string(words::share_tool)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_tool(argv) == 0;
}

}  // namespace

bool add_share(const share& request) {
    LOG(debug) << "entered add_share:";
    const auto volume_id = request.properties.find("Volume_Id");
    const auto name = request.properties.find("Share_Name");
    if (volume_id == request.properties.end() || name == request.properties.end()) {
        LOG(error) << "share_add: exception! " << request.properties.size();
        return false;
    }
    const std::string& share_name = name->second;
    if (!is_acceptable_share_name(share_name)) {
        LOG(error) << "share_add: the share name is not the name of a folder of its own";
        return false;
    }
    std::vector<USBVolume> volumes;
    get_usb_volumes(volumes);
    const auto volume = std::find_if(volumes.begin(), volumes.end(), [&](const USBVolume& each) {
        return each.id == volume_id->second;
    });
    if (volume == volumes.end() || volume->drive.empty()) {
        LOG(error) << "HVS::shares::add_share : drive is empty " << volume_id->second;
        return false;
    }
    const auto listed = users::read_users();
    if (!listed) return false;
    std::vector<std::string> arguments{
        std::string(words::share_add),
        std::string(words::local_path_option) + volume->drive + share_name + "\\",
        std::string(words::share_name_option) + share_name};
    add_protocols(arguments, request,
                  [&](const protocol& each) { return lists_for_adding(each, *listed); });
    LOG(debug) << "share_add: " << command_text(arguments);
    const std::string folder = volume->fs_path + "/" + share_name;
    const std::optional<bool> made = prepare_share_folder(folder);
    if (!made) return false;
    if (run_share_tool(arguments)) return true;
    // A folder made for a share that did not come about would stay as a stray on the volume.
    if (*made) remove_made_folder(folder);
    return false;
}

bool edit_share(const share& request) {
    LOG(debug) << "entered edit_share: " << request.name;
    const auto listed = users::read_users();
    if (!listed) return false;
    const std::string& current = request.id;
    const share found = get_share(current);
    if (found.path.empty()) {
        LOG(error) << "cannot find share with name " << current;
        return false;
    }
    const std::string owner = get_quorvane_registration_owner();
    std::vector<std::string> arguments{std::string(words::share_edit),
                                       std::string(words::current_share_name_option) + current,
                                       std::string(words::local_path_option) + found.local_path,
                                       std::string(words::share_name_option) + current};
    add_protocols(arguments, request,
                  [&](const protocol& each) { return lists_for_editing(each, *listed, owner); });
    LOG(debug) << "share_edit command: " << command_text(arguments);
    return run_share_tool(arguments);
}

bool delete_share(const std::string& name) {
    const share found = get_share(name);
    if (found.name.empty()) {
        LOG(error) << "Cannot delete share: share with this name not found " << name;
        return false;
    }
    const std::vector<std::string> arguments{std::string(words::share_delete),
                                             std::string(words::share_name_option) + found.name};
    LOG(debug) << "delete share command " << command_text(arguments);
    return run_share_tool(arguments);
}

}  // namespace shares
}  // namespace HVS
