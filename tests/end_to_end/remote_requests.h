#pragma once
// Remote request strings as the cloud sends them, for the loopback cloud to receive the replies.

#include <string>
#include <vector>

/// "FAMILY:GUID:PARAM...:base64(auth):base64(callback_url)".
std::string remote_request(const std::string& family, const std::string& guid,
                           const std::vector<std::string>& params, const std::string& auth,
                           const std::string& callback_url);

/// A "pvl" request asking for the system facts, with the auth info "user:password".
std::string system_facts_request(const std::string& guid, const std::string& auth,
                                 const std::string& callback_url);

/// The base64 of the scratch router's device credentials, as basic authentication sends them.
inline const std::string device_credentials = "Basic ZGV2aWNlXzEyMzQ6ZGV2aWNlX3NlY3JldA==";
