// The one-line JSON discovery answer by which the device introduces itself locally.

#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "core/Log.h"
#include "core/nvram_helpers.h"
#include "core/xml_characters.h"
#include "device/facts/device_documents.h"
#include "device/facts/network_facts.h"
#include "device/facts/system_facts.h"
#include "device/facts/written_text.h"
#include "qvagent/device_facts.h"

namespace HVS {
namespace {

// JSON is UTF-8: a byte that starts no character (a Latin-1 name) becomes U+FFFD, as in the XML
// replies, and control characters are escaped.
written_text json_text(std::string_view raw) {
    written_text written;
    for_each_character(replace_non_utf8(raw), [&](std::string_view character) {
        const auto byte = static_cast<unsigned char>(character.front());
        if (byte == '"' || byte == '\\') {
            written.append("\\" + std::string(character));
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            written.append(escape);
        } else {
            written.append(character);
        }
    });
    return written;
}

std::string quoted(std::string_view text) { return '"' + std::string(text) + '"'; }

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
        object += quoted(member.key) + ':' + member.value;
    }
    return object += close;
}

// The device's texts in the order that the answer writes them, each once.
enum text { name, model, serial, interface, mac, address, mask, texts };

std::string answer_with(const std::vector<std::string_view>& written) {
    const std::string network = json_object(
        {
            {"IF_Name", quoted(written[interface])},
            {"MAC_Address", quoted(written[mac])},
            {"IPv4_Address", quoted(written[address])},
            {"IPv4_Netmask", quoted(written[mask])},
            {"IPv6_Address", quoted("unknown")},
            {"IPv6_Netmask", quoted("unknown")},
        },
        " }");
    return json_object(
        {
            {"hostname", quoted(written[name])},
            {"model", quoted(written[model])},
            {"index", quoted(written[serial])},
            {"forced", "false"},
            {"managed", "true"},
            {"registered", "true"},
            {"network", "[" + network + "]"},
        },
        "}");
}

}  // namespace

std::string discovery_document(const DeviceIdentity& device) {
    // A text too long for the answer is shortened, never the answer cut, which would leave no JSON.
    const written_text written[texts] = {
        json_text(device.friendly_name), json_text(device.model),
        json_text(device.serial),        json_text(device.interface),
        json_text(device.mac_address),   json_text(device.ipv4_address),
        json_text(device.ipv4_netmask),
    };
    std::vector<text_use> uses;
    for (const auto& text : written) uses.push_back({text, 1});
    const std::size_t fixed = answer_with(std::vector<std::string_view>(texts)).size();
    return answer_with(fit_texts(uses, device_document_limit - fixed));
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
