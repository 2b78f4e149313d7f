#include "CmdHandlers/authentication.h"

#include "core/Log.h"
#include "device/users/users.h"

namespace {

unsigned char lower_case(unsigned char c) {
    return static_cast<unsigned char>(c + ((static_cast<unsigned char>(c - 'A') < 26) << 5));
}

// Takes the same time wherever the texts differ, so an answer tells nothing of the stored hash.
bool same_hex_digits(const std::string& stored, const std::string& computed) {
    if (stored.empty() || stored.size() != computed.size()) return false;
    unsigned difference = 0;
    for (std::string::size_type i = 0; i < stored.size(); ++i) {
        difference |= lower_case(stored[i]) ^ lower_case(computed[i]);
    }
    return difference == 0;
}

bool password_verifies(const std::string& name, const std::string& password) {
    const std::string hash = HVS::users::make_md4_password(password);
    bool verified = false;
    for (const auto& user : HVS::users::list_users()) {
        if (HVS::users::incansitive_compare(user.name, name)) {
            verified |= same_hex_digits(user.password_hash, hash);
        }
    }
    return verified;
}

Authentication refuse(std::string user, const char* record, const char* refusal) {
    LOG(error) << record << user;
    return {false, std::move(user), refusal};
}

}  // namespace

Authentication authenticate_caller(const std::string& auth_info) {
    if (auth_info.empty()) {
        return refuse("", "Cannot authentificate user! No auth credentials",
                      "Cannot authentificate user! No auth credentials.");
    }
    const auto colon = auth_info.find(':');
    if (colon == std::string::npos) {
        return refuse("", "Cannot authentificate user! Auth information in wrong format.",
                      "Cannot authentificate user! Auth information in wrong format.");
    }
    std::string user = auth_info.substr(0, colon);
    if (!password_verifies(user, auth_info.substr(colon + 1))) {
        return refuse(std::move(user), "Cannot authentificate user! User is not registered.",
                      "Cannot authentificate user! User is not registered.");
    }
    return {true, std::move(user), ""};
}
