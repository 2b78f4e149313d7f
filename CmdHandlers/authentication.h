#pragma once
// The one door through which a caller of the commands is authenticated.
//
// The auth info is a user name, a ":" and the user's password (later ":" belong to the password).
// The caller is accepted when the user tool lists a user of that name (letter case aside) whose
// stored NT hash equals the hash of the password, compared in constant time; an empty stored hash
// never matches. Each call runs the user tool once and caches nothing, so any number of threads
// may call it at once. No record written here holds the password or a hash.

#include <string>

/// What became of one caller.
struct Authentication {
    bool accepted = false;
    std::string user;     ///< the name before the first ":"; empty when there is none
    std::string refusal;  ///< the answer to give a refused caller; empty when accepted
};

/// Checks `auth_info`. A refusal writes one error record: "Cannot authentificate user! No auth
/// credentials" (empty auth info), "... Auth information in wrong format." (no ":") or
/// "... User is not registered." followed by the name (unknown user or wrong password).
Authentication authenticate_caller(const std::string& auth_info);
