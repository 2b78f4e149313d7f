#include "remote_requests.h"

#include "core/base64.h"

std::string remote_request(const std::string& family, const std::string& guid,
                           const std::vector<std::string>& params, const std::string& auth,
                           const std::string& callback_url) {
    std::string request = family + ":" + guid;
    for (const auto& param : params) request += ":" + param;
    return request + ":" + base64_encode(auth) + ":" + base64_encode(callback_url);
}

std::string system_facts_request(const std::string& guid, const std::string& auth,
                                 const std::string& callback_url) {
    const std::string document =
        R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device"><xs:transaction id="t1">)"
        R"(<xs:get id="c1" resource-id="SystemInfo" resource-type="SystemInfo"/>)"
        R"(</xs:transaction></r>)";
    return remote_request("pvl", guid, {"0", base64_encode(document)}, auth, callback_url);
}
