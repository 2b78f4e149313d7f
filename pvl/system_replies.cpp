// The replies about the device itself: system facts, firmware, the remote application's access
// list, the LAN link, and the collections this device does not have.

#include "core/nvram_helpers.h"
#include "device/facts/network_facts.h"
#include "device/facts/system_facts.h"
#include "device/users/local_access.h"
#include "device/users/users.h"
#include "pvl/reply_creator.h"
#include "pvl/reply_elements.h"

using pvl::add_values;
using pvl::insert_first_element;
using pvl::set_attributes;
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

bool XMLReplyCreator::HealthInfo(XMLDocument&, XMLElement* element) {
    element->SetName("Health_Collection");
    return true;
}

bool XMLReplyCreator::LunCollection(XMLDocument&, XMLElement* element) {
    element->SetName("LUN_Collection");
    return true;
}

bool XMLReplyCreator::AggregateCollection(XMLDocument&, XMLElement* element) {
    element->SetName("aggregate_collection");
    return true;
}

bool XMLReplyCreator::FWProgress(XMLDocument&, XMLElement* element) {
    element->SetName("FirmwareProgress");
    set_attributes(element, {{"value", "0"}, {"state", "idle"}});
    return true;
}

bool XMLReplyCreator::SystemInfo(XMLDocument& doc, XMLElement* element) {
    // Braced rows are evaluated in order, so the device is asked in the order of the reply.
    add_values(doc, element,
               {
                   {"Model", HVS::get_model()},
                   {"Serial", HVS::get_serial()},
                   {"Firmware_Name", HVS::get_firmware_name()},
                   {"Firmware_Version", HVS::get_version()},
                   {"Memory", HVS::get_memory_amount()},
                   {"CPU_Number", HVS::get_cpu_number()},
                   {"CPU_Frequency", HVS::get_cpu_frequency()},
                   {"MAC_Address", HVS::get_MACs()},
                   {"Language", HVS::get_language()},
                   {"Raid_Level", ""},
                   {"HDD_Vendor", ""},
                   {"HDD_Model", ""},
                   {"HDD_Serial", ""},
                   {"HDD_Firmware", ""},
                   {"Registered", ""},
                   {"Raid", ""},
               });
    return true;
}

bool XMLReplyCreator::FWImage(XMLDocument& doc, XMLElement* element) {
    element->SetName("FirmwareImage");
    set_attributes(element, {{"resource-id", "FW_Broker"}, {"resource-type", "FirmwareImage"}});
    add_values(doc, element,
               {
                   {"FirmwareImage_version", HVS::get_version()},
                   {"FirmwareImage_size", HVS::get_fw_image_size()},
                   {"FirmwareImage_description", HVS::get_fw_image_description()},
                   {"FirmwareImage_url", HVS::get_fw_image_url()},
               });
    return true;
}

namespace {

// Each person goes in front of those before: the cloud reads the list in this reversed order.
void insert_person(XMLDocument& doc, XMLElement* access_list,
                   std::initializer_list<pvl::Entry> who) {
    set_attributes(insert_first_element(doc, access_list, "User"), who);
}

}  // namespace

bool XMLReplyCreator::RemoteAppGet(XMLDocument& doc, XMLElement* element) {
    element->SetName("Remote");
    set_attributes(element, {{"resource-id", "Remote"}, {"resource-type", "Remote:App"}});
    XMLElement* shares = insert_first_element(doc, element, "Shares");
    shares->SetAttribute("Type", "File");
    XMLElement* share = insert_first_element(doc, shares, "Share");
    set_attributes(share, {{"Path", "/"},
                           {"Name", ""},
                           {"Username", ""},
                           {"Password", ""},
                           {"Authentication", "false"}});
    XMLElement* access_list = insert_first_element(doc, share, "AccessList");
    for (const auto& user : HVS::users::list_users()) {
        insert_person(doc, access_list, {{"FullName", ""}, {"UserName", user.name}});
    }
    for (const auto& invitation : HVS::users::list_invited_by_email_users()) {
        insert_person(
            doc, access_list,
            {{"FullName", "*email invite*"}, {"Channel", "4"}, {"UserName", invitation.email}});
    }
    std::string owner;
    nvram_get_value("quorvane_registration_owner", owner);
    insert_person(doc, access_list, {{"FullName", ""}, {"UserName", owner}});
    return true;
}

bool XMLReplyCreator::NetworkLinkConnection(XMLDocument& doc, XMLElement* element) {
    element->SetName("network_link_collection");
    if (!HVS::use_porvik()) return true;
    XMLElement* link = insert_first_element(doc, element, "network_link");
    link->SetAttribute("resource-id", HVS::get_lan_interface().c_str());
    std::string address;
    std::string netmask;
    HVS::get_lan_parameters(HVS::get_lan_interface(), address, netmask);
    add_values(doc, link, {{"ip", address}});
    return true;
}
