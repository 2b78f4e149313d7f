// How a remote request string becomes a transaction's fields.

#include <qvagent/Transaction.h>

#include "core/Log.h"
#include "core/base64.h"

void Transaction::parseRequest() {
    const std::string::size_type first = request.find(':');
    if (first != std::string::npos) {
        method = request.substr(0, first);
        const std::string::size_type second = request.find(':', first + 1);
        if (second != std::string::npos) {
            guid = request.substr(first + 1, second - first - 1);
            std::string::size_type start = second + 1;
            for (auto colon = request.find(':', start); colon != std::string::npos;
                 colon = request.find(':', start)) {
                addRequestParam(request.substr(start, colon - start));
                start = colon + 1;
            }
            addRequestParam(request.substr(start));
        }
    }
    if (requestParams.size() < 3) {
        LOG(error) << "wrong request";
        return;
    }
    // Both base64 texts stay in the list: commands see them as their last two parameters.
    callbackUrl = base64_decode(requestParams.back());
    authInfo = base64_decode(requestParams[requestParams.size() - 2]);
}
