#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "core/Log.h"
#include "core/nvram_helpers.h"
#include "core/xml_characters.h"
#include "device/device_documents.h"
#include "device/network_facts.h"
#include "device/system_facts.h"
#include "qvagent/device_facts.h"

namespace HVS {
namespace {

// JSON is UTF-8: a byte that starts no character (a Latin-1 name) becomes U+FFFD, as in the XML
// replies, and control characters are escaped.
std::string json_string(std::string_view raw) {
    std::string quoted = "\"";
    for (const char c : replace_non_utf8(raw)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

/// One member: its key and its value as it is written (strings already quoted).
struct Member {
    std::string_view key;
    std::string value;
};

/// "{ " members joined by ", " and `close`.
std::string json_object(std::initializer_list<Member> members, std::string_view close) {
    std::string object = "{ ";
    for (const auto& member : members) {
        if (object.size() > 2) object += ", ";
        object += json_string(member.key) + ':' + member.value;
    }
    return object += close;
}

}  // namespace

std::string discovery_document(const DeviceIdentity& device) {
    const std::string network = json_object(
        {
            {"IF_Name", json_string(device.interface)},
            {"MAC_Address", json_string(device.mac_address)},
            {"IPv4_Address", json_string(device.ipv4_address)},
            {"IPv4_Netmask", json_string(device.ipv4_netmask)},
            {"IPv6_Address", json_string("unknown")},
            {"IPv6_Netmask", json_string("unknown")},
        },
        " }");
    std::string answer = json_object(
        {
            {"hostname", json_string(device.friendly_name)},
            {"model", json_string(device.model)},
            {"index", json_string(device.serial)},
            {"forced", "false"},
            {"managed", "true"},
            {"registered", "true"},
            {"network", "[" + network + "]"},
        },
        "}");
    if (answer.size() > device_document_limit) answer.resize(device_document_limit);
    return answer;
}

std::string get_discovery_responce() {
    DeviceIdentity device;
    nvram_get_value("friendly_name", device.friendly_name);
    device.interface = get_lan_interface();
    if (device.interface.empty()) {
        LOG(error) << "Cannot get lan interface. Possibly WAN_INTERFACE is not defined";
    }
    device.mac_address = get_mac_address(device.interface);
    device.serial = get_serial();
    if (!get_lan_parameters(device.interface, device.ipv4_address, device.ipv4_netmask)) {
        LOG(error) << "Cannot get IP address and mask for LAN interface " << device.interface;
    }
    device.model = get_model();
    const std::string answer = discovery_document(device);
    LOG(debug) << "discovery responce: " << answer;
    return answer;
}

}  // namespace HVS
