#include "pvl/reply_creator.h"

#include <boost/filesystem/operations.hpp>
#include <initializer_list>
#include <stdexcept>

#include "core/Log.h"
#include "core/xml_characters.h"
#include "pvl/reply_elements.h"

namespace {

struct ResourceReply {
    const char* key;
    bool (*build)(tinyxml2::XMLDocument&, tinyxml2::XMLElement*);
};

struct CommandReply {
    const char* key;
    bool (*build)(tinyxml2::XMLDocument&, tinyxml2::XMLElement*,
                  const XMLRequestProcessor::Command_list&);
};

// One row per resource the device answers; a key not listed is answered with an empty element.
constexpr std::initializer_list<ResourceReply> resource_replies = {
    {"HealthInfo.Health_Collection", XMLReplyCreator::HealthInfo},
    {"SystemInfo.SystemInfo", XMLReplyCreator::SystemInfo},
    {"Volumes.Volume_Collection", XMLReplyCreator::Volumes},
    {"Shares.Share_Collection", XMLReplyCreator::Shares},
    {"FSInfo.FSInfo", XMLReplyCreator::FSInfo},
    {"FW_Broker.FirmwareProgress", XMLReplyCreator::FWProgress},
    {"FW_Broker.FirmwareImage", XMLReplyCreator::FWImage},
    {"Users.Cloud_User_Collection", XMLReplyCreator::Users},
    {"CloudOwner.CloudOwner", XMLReplyCreator::CloudOwner},
    {".lun_collection", XMLReplyCreator::LunCollection},
    {"Remote.Remote:App", XMLReplyCreator::RemoteAppGet},
    {"network_link_list.network_link_collection", XMLReplyCreator::NetworkLinkConnection},
    {"aggregate.aggregate_collection", XMLReplyCreator::AggregateCollection},
};

// One row per file or share command; a command not listed is answered with an empty element.
constexpr std::initializer_list<CommandReply> command_replies = {
    {"FSGrabNode.FSGrabNode", XMLReplyCreator::FSGrabNode},
    {"FSRename.FSRename", XMLReplyCreator::FSRename},
    {"FSRm.FSRm", XMLReplyCreator::FSRm},
    {"FSCp.FSCp", XMLReplyCreator::FSCp},
    {"FSMv.FSMv", XMLReplyCreator::FSMv},
    {"FSMkdir.FSMkdir", XMLReplyCreator::FSMkdir},
    {"FSFilePreview.FSFilePreview", XMLReplyCreator::FSFilePreview},
    {"Shares.Share", XMLReplyCreator::ShareAdd},
    {"Shares.Share_Collection", XMLReplyCreator::EditShare},
};

}  // namespace

std::map<std::string, XMLReplyCreator::ReplyFunc> XMLReplyCreator::create_map() {
    std::map<std::string, ReplyFunc> map;
    for (const auto& row : resource_replies) {
        map[row.key] = row.build;
    }
    return map;
}

std::map<std::string, XMLReplyCreator::CommandReplyFunc> XMLReplyCreator::create_map2() {
    std::map<std::string, CommandReplyFunc> map;
    for (const auto& row : command_replies) {
        map[row.key] = row.build;
    }
    return map;
}

// Defined in this order so that the resource table is built first and destroyed last.
const std::map<std::string, XMLReplyCreator::ReplyFunc> XMLReplyCreator::funcsMap =
    XMLReplyCreator::create_map();
const std::map<std::string, XMLReplyCreator::CommandReplyFunc> XMLReplyCreator::funcsMap2 =
    XMLReplyCreator::create_map2();

bool XMLReplyCreator::GetData(const std::string& resourceId, const std::string& resourceType,
                              tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element,
                              const XMLRequestProcessor::Command_list* commands) {
    try {
        const std::string key = resourceId + "." + resourceType;
        LOG(debug) << "funcName=" << key;
        // A command that no builder carries out (a share change of an unknown resource-type, or
        // a file or share command whose every parameter was refused and so comes without its
        // list) has not been done, and its response must not say that it succeeded.
        if (commands) {
            if (!funcsMap2.count(key)) pvl::mark_response_failed(element);
            return funcsMap2.at(key)(doc, element, *commands);
        }
        if (!funcsMap.count(key) && funcsMap2.count(key)) pvl::mark_response_failed(element);
        return funcsMap.at(key)(doc, element);
    } catch (const std::out_of_range&) {
        LOG(error) << "Incorrect command '" << resourceId << "'";
        return false;
    } catch (const boost::filesystem::filesystem_error& failure) {
        // The commands before this one may have changed the disk already: the cloud must read
        // their answers, and that this one alone failed.
        LOG(error) << "Command '" << resourceId << "' failed: " << failure.what();
        pvl::mark_response_failed(element);
        return false;
    }
}

bool XMLReplyCreator::XMlAddNodeValue(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* parent,
                                      const std::string& name, const std::string& value) {
    tinyxml2::XMLElement* child = doc.NewElement(name.c_str());
    parent->InsertEndChild(child);
    if (!value.empty()) {
        child->InsertFirstChild(doc.NewText(replace_non_xml_characters(value).c_str()));
    }
    return true;
}
