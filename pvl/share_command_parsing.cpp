// The share commands: "xs:add" and "xs:set" carry share collections, "xs:delete" names a share.
// Nothing is checked or interpreted here: properties are stored under their element names and
// access words as written; the share services judge them when the command is answered.

#include <boost/make_shared.hpp>
#include <map>
#include <string_view>

#include "core/Log.h"
#include "pvl/command_model.h"
#include "pvl/request_parser.h"

namespace pvl {
namespace {

using tinyxml2::XMLElement;
using Properties = std::map<std::string, std::string>;

// Calls `visit` for each child element of `parent`, or only for those named `name`.
template <class Visit>
void for_each_child(const XMLElement& parent, const char* name, Visit visit) {
    for (const XMLElement* e = parent.FirstChildElement(name); e; e = e->NextSiblingElement(name)) {
        visit(*e);
    }
}

// Elements without text store nothing. Only a share's own properties are traced.
void read_properties(const XMLElement& list, Properties& properties, bool traced) {
    for_each_child(list, nullptr, [&](const XMLElement& property) {
        const char* text = property.GetText();
        if (!text) return;
        properties[property.Name()] = text;
        if (traced) LOG(trace) << "property " << property.Name() << "=" << text;
    });
}

HVS::shares::share_user read_user(const XMLElement& element) {
    HVS::shares::share_user user;
    for_each_child(element, nullptr, [&](const XMLElement& field) {
        const std::string_view name = field.Name();
        LOG(debug) << "user list node " << name;
        const char* text = field.GetText();
        if (!text) return;
        if (name == "User_Id") {
            user.id = text;
            LOG(debug) << "new: user_id = " << user.id;
        } else if (name == "Access") {
            user.access = text;
        }
    });
    return user;
}

HVS::shares::protocol read_protocol(const XMLElement& element) {
    HVS::shares::protocol protocol;
    LOG(trace) << "new protocol " << element.Name();
    protocol.name = element.Name();
    for_each_child(element, nullptr, [&](const XMLElement& part) {
        const std::string_view name = part.Name();
        if (name == "User_List") {
            LOG(debug) << "user list";
            for_each_child(part, nullptr, [&](const XMLElement& user) {
                protocol.users.push_back(read_user(user));
            });
        } else if (name == "Property_List") {
            read_properties(part, protocol.properties, false);
        }
    });
    return protocol;
}

// A share without "id" keeps an empty one: an addition does not use it, and an edit then finds
// no share of that name.
HVS::shares::share read_share(const XMLElement& element) {
    HVS::shares::share share;
    if (const char* id = element.Attribute("id")) share.id = id;
    for_each_child(element, nullptr, [&](const XMLElement& part) {
        const std::string_view name = part.Name();
        if (name == "Property_List") {
            read_properties(part, share.properties, true);
        } else if (name == "Protocol_List") {
            for_each_child(part, nullptr, [&](const XMLElement& protocol) {
                share.protocols.push_back(read_protocol(protocol));
            });
        }
    });
    return share;
}

void read_collections(const XMLElement& element, XMLRequestProcessor::XSCommand& command,
                      XMLRequestProcessor::Command_type type) {
    for_each_child(element, nullptr, [&](const XMLElement& collection) {
        if (!is_share_collection(collection)) return;
        LOG(debug) << "working with share collection";
        auto params = boost::make_shared<XMLRequestProcessor::Share_Add_Params>();
        for_each_child(collection, nullptr, [&](const XMLElement& share) {
            params->shares.push_back(read_share(share));
        });
        command.commands.emplace_back(type, std::move(params));
    });
}

void read_additions(const XMLElement& element, XMLRequestProcessor::XSCommand& command) {
    read_collections(element, command, XMLRequestProcessor::SHARE_ADD);
}

void read_edits(const XMLElement& element, XMLRequestProcessor::XSCommand& command) {
    read_collections(element, command, XMLRequestProcessor::SHARE_EDIT);
}

// The share to delete is named by "resource-id"; the collection by "c-resource-id".
void read_delete(const XMLElement& element, XMLRequestProcessor::XSCommand& command) {
    auto params = boost::make_shared<XMLRequestProcessor::Share_Delete_Params>();
    if (const char* name = element.Attribute("resource-id")) params->shareName = name;
    if (params->isGood()) {
        command.commands.emplace_back(XMLRequestProcessor::SHARE_DELETE, std::move(params));
    }
}

struct ShareCommand {
    std::string_view element;
    const char* collection_attribute;  // the attribute that names the resource "Shares"
    const char* record;
    void (*read)(const XMLElement&, XMLRequestProcessor::XSCommand&);
};

constexpr ShareCommand share_commands[] = {
    {"xs:add", "c-resource-id", "cmd.resource-id = %s", read_additions},
    {"xs:set", "resource-id", "cmd.resource-id = %s", read_edits},
    {"xs:delete", "c-resource-id", "cmd.c-resource-id = ", read_delete},
};

}  // namespace

void parse_share_command(const XMLElement& element, XMLRequestProcessor::XSCommand& command) {
    read_command_element(element, command);
    read_resource_attribute(element, "resource-type", command.resourceType,
                            "cmd.resourceType = ", "No resourceType");
    for (const auto& kind : share_commands) {
        if (kind.element != command.cmd) continue;
        read_resource_attribute(element, kind.collection_attribute, command.resourceId, kind.record,
                                "No resourceId");
        if (command.resourceId == "Shares") kind.read(element, command);
    }
}

}  // namespace pvl
