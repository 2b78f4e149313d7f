#include "remote_requests.h"

#include "core/base64.h"

std::string system_facts_request(const std::string& guid, const std::string& auth,
                                 const std::string& callback_url) {
    const std::string document =
        R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device"><xs:transaction id="t1">)"
        R"(<xs:get id="c1" resource-id="SystemInfo" resource-type="SystemInfo"/>)"
        R"(</xs:transaction></r>)";
    return "pvl:" + guid + ":0:" + base64_encode(document) + ":" + base64_encode(auth) + ":" +
           base64_encode(callback_url);
}
