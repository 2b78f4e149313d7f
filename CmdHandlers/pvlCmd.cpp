#include "CmdHandlers/pvlCmd.h"

#include <qvagent/Transaction.h>

#include <exception>
#include <optional>

#include "CmdHandlers/authentication.h"
#include "core/Log.h"
#include "core/base64.h"
#include "pvl/XMLRequestProcessor.h"

namespace {

int request_param_count(const Transaction& transaction) {
    std::string ignored;
    int count = 0;
    while (transaction.getRequestParam(count, ignored)) ++count;
    return count;
}

// The document is request parameter 1. In a remote request the last two parameters are the auth
// info and the callback address; neither may be taken for the document.
std::optional<std::string> request_document(const Transaction& transaction) {
    const int count = request_param_count(transaction);
    const int closing = !transaction.isLocalTransaction() && count >= 3 ? 2 : 0;
    std::string document;
    if (count - closing > 1 && transaction.getRequestParam(1, document)) return document;
    LOG(error) << "pvlcmd:failed extracting PVL param from request.";
    return std::nullopt;
}

void fail(Transaction& transaction, const std::string& answer) {
    transaction.addResponseParam(answer);
    transaction.setCode(CODE_FAILED);
}

void answer(Transaction& transaction, const std::string& pvl) {
    try {
        LOG(info) << "XMLRequestProcessor rp(pvl_decoded)";
        XMLRequestProcessor processor(pvl);
        LOG(info) << "rp.buildXMLResponse()";
        processor.buildXMLResponse();
        const std::string response = processor.getXMLReponse();
        transaction.setCode(CODE_OK);
        transaction.addResponseParam(response);
    } catch (const std::exception& e) {
        LOG(error) << "pvlcmd: catch exception: " << e.what();
        fail(transaction, "failed routing PVL to dbbroker");
    } catch (...) {
        LOG(error) << "pvlcmd:failed to process request - catch unknown exception.";
        fail(transaction, "failed routing PVL to dbbroker");
    }
}

}  // namespace

pvlCmd::pvlCmd() = default;
pvlCmd::~pvlCmd() = default;

void pvlCmd::execute(Transaction* transaction) {
    transaction->setMoniker("/root/devices");
    transaction->setMethod("sendpvl");
    transaction->setBodyType("pvl");

    std::optional<std::string> pvl = request_document(*transaction);
    if (!pvl) return fail(*transaction, "failed extracting PVL param from request");
    if (!transaction->isLocalTransaction()) {
        const Authentication caller = authenticate_caller(transaction->getAuthInfo());
        if (!caller.accepted) return fail(*transaction, caller.refusal);
        pvl = base64_decode(*pvl);
    }
    if (pvl->empty()) {
        LOG(debug) << "Error! pvl is empty";
        return;
    }
    answer(*transaction, *pvl);
    LOG(debug) << "pvlcmd:execute end";
}
