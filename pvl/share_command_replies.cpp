// The replies of the share commands: they add, edit or delete shares through the share services
// and say in the command's response whether every change was made.

#include <list>

#include "core/Log.h"
#include "device/shares/share_changes.h"
#include "pvl/command_model.h"
#include "pvl/reply_creator.h"
#include "pvl/reply_elements.h"

using Command_list = XMLRequestProcessor::Command_list;
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace {

// Whether the change went through; a change that did not reads "failed" in the response, which
// otherwise keeps the "success" it was prepared with.
bool report(XMLElement* element, bool done) {
    if (!done) pvl::mark_response_failed(element);
    return done;
}

bool delete_share(XMLElement* element, const Command_list& commands) {
    LOG(debug) << "XMLReplyCreator::ShareAdd : deleting";
    const auto* params =
        static_cast<const XMLRequestProcessor::Share_Delete_Params*>(commands.front().second.get());
    if (!params) {
        LOG(error) << "XMLReplyCreator::ShareAdd : params == NULL";
        return report(element, false);
    }
    return report(element, HVS::shares::delete_share(params->shareName));
}

bool add_shares(XMLElement* element, const Command_list& commands) {
    LOG(debug) << "XMLReplyCreator::ShareAdd : adding";
    const auto* params =
        static_cast<const XMLRequestProcessor::Share_Add_Params*>(commands.front().second.get());
    if (!params) {
        LOG(error) << "XMLReplyCreator::ShareAdd : params == NULL";
        return report(element, false);
    }
    bool all_added = true;
    for (const auto& share : params->shares) {
        if (HVS::shares::add_share(share)) continue;
        LOG(error) << "XMLReplyCreator::ShareAdd : cannot add share.";
        all_added = false;
    }
    if (params->shares.empty()) {
        LOG(error) << "XMLReplyCreator::ShareAdd : no shares ";
        return report(element, false);
    }
    return report(element, all_added);
}

}  // namespace

// A change whose resource-type names another builder's operation is not carried out, and its
// response must not say that it was.
bool XMLReplyCreator::ShareAdd(XMLDocument&, XMLElement* element, const Command_list& commands) {
    if (commands.empty()) return false;
    switch (commands.front().first) {
        case XMLRequestProcessor::SHARE_DELETE:
            return delete_share(element, commands);
        case XMLRequestProcessor::SHARE_ADD:
            return add_shares(element, commands);
        default:
            return report(element, false);
    }
}

bool XMLReplyCreator::EditShare(XMLDocument&, XMLElement* element, const Command_list& commands) {
    if (commands.empty()) return false;
    if (commands.front().first != XMLRequestProcessor::SHARE_EDIT) return report(element, false);
    LOG(debug) << "XMLReplyCreator::EditShare : editing";
    const auto* params =
        static_cast<const XMLRequestProcessor::Share_Add_Params*>(commands.front().second.get());
    if (!params) {
        LOG(error)
            << "XMLReplyCreator::EditShare : params == NULL, could not get params for request";
        return report(element, false);
    }
    bool all_edited = true;
    for (const auto& share : params->shares) {
        if (HVS::shares::edit_share(share)) continue;
        LOG(error) << "XMLReplyCreator::EditShare : cannot edit share!";
        all_edited = false;
    }
    return report(element, all_edited);
}
