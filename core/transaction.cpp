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
    return requestParams.empty() ? std::string() : requestParams.back();
}

int Transaction::addRequestParam(const std::string& param) {
    return add_param(requestParams, param);
}

bool Transaction::getRequestParam(int index, std::string& out) const {
    return get_param(requestParams, index, out);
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
