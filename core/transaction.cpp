#include <qvagent/Transaction.h>

#include "CmdHandlers/fs_downloader.h"

namespace {

bool get_param(const std::vector<std::string>& params, int index, std::string& out) {
    if (index < 0 || static_cast<std::size_t>(index) >= params.size()) return false;
    out = params[static_cast<std::size_t>(index)];
    return true;
}

int add_param(std::vector<std::string>& params, const std::string& param) {
    params.push_back(param);
    return static_cast<int>(params.size()) - 1;
}

}  // namespace

Transaction::Transaction(const std::string& request, bool isLocal)
    : request(request), isLocal(isLocal) {
    if (!isLocal) parseRequest();
}

Transaction::~Transaction() { set_downloader(nullptr); }

std::string Transaction::getBody() const {
    std::string_view last;
    getRequestParam(static_cast<int>(parsedParams.size() + addedParams.size()) - 1, last);
    return std::string(last);
}

int Transaction::addRequestParam(const std::string& param) {
    addedParams.push_back(param);
    return static_cast<int>(parsedParams.size() + addedParams.size()) - 1;
}

bool Transaction::getRequestParam(int index, std::string& out) const {
    std::string_view param;
    if (!getRequestParam(index, param)) return false;
    out.assign(param.data(), param.size());
    return true;
}

bool Transaction::getRequestParam(int index, std::string_view& out) const {
    if (index < 0) return false;
    const auto at = static_cast<std::size_t>(index);
    if (at < parsedParams.size()) {
        out = std::string_view(request).substr(parsedParams[at].first, parsedParams[at].second);
        return true;
    }
    if (at - parsedParams.size() >= addedParams.size()) return false;
    out = addedParams[at - parsedParams.size()];
    return true;
}

void Transaction::releaseRequest() {
    std::string().swap(request);
    std::string().swap(authInfo);
    std::vector<std::pair<std::size_t, std::size_t>>().swap(parsedParams);
    std::vector<std::string>().swap(addedParams);
}

int Transaction::addResponseParam(const std::string& param) {
    return add_param(responseParams, param);
}

bool Transaction::getResponseParam(int index, std::string& out) const {
    return get_param(responseParams, index, out);
}

const std::string& Transaction::getResponse() {
    buildResponse();
    return response;
}

void Transaction::set_downloader(fs_downloader* writer) {
    if (writer == downloader) return;
    delete downloader;
    downloader = writer;
}
