// How a remote request string becomes a transaction's fields.

#include <qvagent/Transaction.h>

#include <algorithm>

#include "core/Log.h"
#include "core/base64.h"

void Transaction::parseRequest() {
    // The family, guid and decoded closing pair are copied, and each parameter costs a place of
    // its own even when empty, so an oversized request is refused before anything of it is read.
    if (request.size() > max_request_length) {
        LOG(error) << "Request of " << request.size() << " bytes refused: more than "
                   << max_request_length;
        return;
    }
    const auto colons = static_cast<std::size_t>(std::count(request.begin(), request.end(), ':'));
    if (colons > max_request_params + 1) {
        LOG(error) << "Request of " << colons - 1 << " parameters refused: more than "
                   << max_request_params;
        return;
    }
    const std::string::size_type first = request.find(':');
    if (first != std::string::npos) {
        method = request.substr(0, first);
        const std::string::size_type second = request.find(':', first + 1);
        if (second != std::string::npos) {
            guid = request.substr(first + 1, second - first - 1);
            // The parameters stay where they are in the request: it is held once.
            std::string::size_type start = second + 1;
            for (auto colon = request.find(':', start); colon != std::string::npos;
                 colon = request.find(':', start)) {
                parsedParams.emplace_back(start, colon - start);
                start = colon + 1;
            }
            parsedParams.emplace_back(start, request.size() - start);
        }
    }
    // The family is copied for the task that runs the request, and the guid and the callback
    // address stay for the reply's post, which may wait on its peer for minutes: none of them
    // may be long. A request refused here gets no field at all.
    const auto refuse = [this](const char* field, std::size_t length, std::size_t most) {
        LOG(error) << "Request with a " << field << " of " << length << " bytes refused: more than "
                   << most;
        method.clear();
        guid.clear();
        parsedParams.clear();
    };
    if (method.size() > max_family_length) {
        return refuse("family", method.size(), max_family_length);
    }
    if (guid.size() > max_guid_length) return refuse("guid", guid.size(), max_guid_length);
    if (parsedParams.size() < 3) {
        LOG(error) << "wrong request";
        return;
    }
    // Both base64 texts stay in the list: commands see them as their last two parameters.
    std::string_view param;
    getRequestParam(static_cast<int>(parsedParams.size()) - 1, param);
    if (const std::size_t length = base64_decoded_length(param); length > max_callback_url_length) {
        return refuse("callback address", length, max_callback_url_length);
    }
    callbackUrl = base64_decode(param);
    getRequestParam(static_cast<int>(parsedParams.size()) - 2, param);
    authInfo = base64_decode(param);
}
