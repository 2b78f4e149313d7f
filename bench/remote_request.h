#pragma once
// The request string of a remote request, as the cloud sends it to the host. Pure.

#include <string>

namespace bench {

/// Standard base64 with "=" padding.
std::string base64(const std::string& bytes);

/// "pvl:GUID:0:" then the document, the auth info and the callback address in base64, ":"
/// between them.
std::string remote_pvl_request(const std::string& guid, const std::string& document,
                               const std::string& auth_info, const std::string& callback_url);

}  // namespace bench
