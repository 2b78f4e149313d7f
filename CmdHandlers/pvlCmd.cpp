#include "CmdHandlers/pvlCmd.h"

#include <qvagent/Transaction.h>

#include <exception>
#include <optional>
#include <string_view>

#include "CmdHandlers/authentication.h"
#include "CmdHandlers/command_arguments.h"
#include "core/Log.h"
#include "core/base64.h"
#include "pvl/XMLRequestProcessor.h"
#include "pvl/request_parser.h"

namespace {

// The document is argument 1: never the auth info or the callback address of a remote request.
std::optional<std::string_view> request_document(const Transaction& transaction) {
    const std::optional<std::string_view> document =
        command_arguments(transaction).argument_view(1);
    if (!document) LOG(error) << "pvlcmd:failed extracting PVL param from request.";
    return document;
}

void fail(Transaction& transaction, const std::string& answer) {
    transaction.addResponseParam(answer);
    transaction.setCode(CODE_FAILED);
}

// A remote document comes in base64; its length is judged before anything of it is decoded.
std::string document_text(const Transaction& transaction, std::string_view param) {
    if (transaction.isLocalTransaction()) return std::string(param);
    pvl::check_document_length(base64_decoded_length(param));
    return base64_decode(param);
}

void answer(Transaction& transaction, std::string_view param) {
    try {
        std::string pvl = document_text(transaction, param);
        LOG(info) << "XMLRequestProcessor rp(pvl_decoded)";
        XMLRequestProcessor processor(pvl);
        std::string().swap(pvl);  // the parse holds all it needs while the replies are built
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

    const std::optional<std::string_view> pvl = request_document(*transaction);
    if (!pvl) return fail(*transaction, "failed extracting PVL param from request");
    if (!transaction->isLocalTransaction()) {
        const Authentication caller = authenticate_caller(transaction->getAuthInfo());
        if (!caller.accepted) return fail(*transaction, caller.refusal);
    }
    if (transaction->isLocalTransaction() ? pvl->empty() : base64_decoded_length(*pvl) == 0) {
        LOG(debug) << "Error! pvl is empty";
        return;
    }
    answer(*transaction, *pvl);
    LOG(debug) << "pvlcmd:execute end";
}
