#include <string_view>

#include "build_settings.h"
#include "core/nvram_helpers.h"
#include "core/xml_characters.h"
#include "device/device_documents.h"
#include "device/network_facts.h"
#include "device/system_facts.h"
#include "qvagent/device_facts.h"

namespace HVS {
namespace {

std::string xml_text(std::string_view raw) {
    const std::string text = replace_non_xml_characters(raw);
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '\r':
                // A reader would read a raw one as a line feed.
                escaped += "&#13;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace

std::string description_document(const DeviceIdentity& device) {
    const struct {
        std::string_view tag;
        std::string text;
    } elements[] = {
        {"pnpx:X_deviceCategory", "Router"},
        {"deviceType", "urn:schemas-upnp-org:device:1"},
        {"friendlyName", xml_text(device.friendly_name)},
        {"manufacturer", "Vardexo"},
        {"manufacturerURL", qvagent::build::maker_url},
        {"modelName", xml_text(device.model)},
        {"modelNumber", xml_text(device.model)},
        {"serialNumber", xml_text(device.serial)},
        {"UDN", std::string("uuid:") + qvagent::build::device_uuid},
        {"presentationURL", "http://" + xml_text(device.ipv4_address)},
        {"modelDescription", xml_text(device.model)},
    };
    std::string description =
        "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">\n"
        "<device xmlns:pnpx=\"http://schemas.microsoft.com/windows/pnpx/2005/11\">\n";
    for (const auto& element : elements) {
        description += '<';
        description.append(element.tag).append(">").append(element.text).append("</");
        description.append(element.tag).append(">\n");
    }
    description += "</device>\n</root>\n";
    if (description.size() > device_document_limit) description.resize(device_document_limit);
    return description;
}

std::string nas_service_info() {
    DeviceIdentity device;
    nvram_get_value("friendly_name", device.friendly_name);
    device.serial = get_serial();
    device.interface = get_lan_interface();
    get_lan_parameters(device.interface, device.ipv4_address, device.ipv4_netmask);
    device.model = get_model();
    return description_document(device);
}

}  // namespace HVS
