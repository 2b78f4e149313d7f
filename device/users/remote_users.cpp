// The remote users kept in nvram; adding or removing one restarts the remote-access daemon.

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <mutex>

#include "core/Log.h"
#include "core/nvram_helpers.h"
#include "device/users/local_access.h"
#include "device/users/users.h"

namespace HVS::users {
namespace {

// Each change reads, edits and writes the whole list; two at once would lose one of them.
std::mutex& remote_users_lock() {
    static std::mutex lock;
    return lock;
}

std::string stored_list() {
    std::string value;
    nvram_get_value(remote_users_string, value);
    return value;
}

std::vector<std::string> split_list(const std::string& value) {
    std::vector<std::string> names;
    boost::split(names, value, boost::is_any_of(","), boost::token_compress_on);
    return names;
}

}  // namespace

std::vector<std::string> list_remote_users() { return split_list(stored_list()); }

bool add_remote_user(const std::string& name) {
    if (name.find(',') != std::string::npos) {
        LOG(error) << "Refused remote user: a name cannot hold \",\"";
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(remote_users_lock());
        const std::string value = stored_list();
        if (nvram_set_value(remote_users_string, value.empty() ? name : value + "," + name) != 0) {
            LOG(error) << "Cannot store the remote users";
            return false;
        }
    }
    HVS::restart_remote();
    return true;
}

bool remove_remote_user(const std::string& name) {
    {
        std::lock_guard<std::mutex> hold(remote_users_lock());
        std::string kept;
        for (const auto& listed : split_list(stored_list())) {
            if (listed != name) kept.append(listed).append(",");
        }
        if (!kept.empty()) kept.pop_back();
        if (nvram_set_value(remote_users_string, kept) != 0) {
            LOG(error) << "Cannot store the remote users";
            return false;
        }
    }
    HVS::restart_remote();
    return true;
}

bool remove_remote_users() {
    std::lock_guard<std::mutex> hold(remote_users_lock());
    return nvram_set_value(remote_users_string, "") == 0;
}

}  // namespace HVS::users
