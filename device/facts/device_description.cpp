// The UPnP device description that the device serves on the local network.

#include <string>
#include <string_view>
#include <vector>

#include "build_settings.h"
#include "core/nvram_helpers.h"
#include "core/xml_characters.h"
#include "device/facts/device_documents.h"
#include "device/facts/network_facts.h"
#include "device/facts/system_facts.h"
#include "device/facts/written_text.h"
#include "qvagent/device_facts.h"

namespace HVS {
namespace {

written_text xml_text(std::string_view raw) {
    written_text written;
    for_each_character(replace_non_xml_characters(raw), [&](std::string_view character) {
        switch (character.front()) {
            case '&':
                written.append("&amp;");
                break;
            case '<':
                written.append("&lt;");
                break;
            case '>':
                written.append("&gt;");
                break;
            case '\r':
                // A reader would read a raw one as a line feed.
                written.append("&#13;");
                break;
            default:
                written.append(character);
        }
    });
    return written;
}

// The device's texts that the description writes: the model three times, the others once.
enum text { name, model, serial, address, texts };

// The settings stand whole in every description, so they must leave the device's texts room.
static_assert(std::char_traits<char>::length(qvagent::build::maker_url) +
                      std::char_traits<char>::length(qvagent::build::device_uuid) <
                  device_document_limit / 2,
              "the maker's address and the device UUID leave the description no room");

std::string description_with(const std::vector<std::string_view>& written) {
    const std::string udn = std::string("uuid:") + qvagent::build::device_uuid;
    const std::string presentation_url = "http://" + std::string(written[address]);
    const struct {
        std::string_view tag;
        std::string_view text;
    } elements[] = {
        {"pnpx:X_deviceCategory", "Router"},
        {"deviceType", "urn:schemas-upnp-org:device:1"},
        {"friendlyName", written[name]},
        {"manufacturer", "Vardexo"},
        {"manufacturerURL", qvagent::build::maker_url},
        {"modelName", written[model]},
        {"modelNumber", written[model]},
        {"serialNumber", written[serial]},
        {"UDN", udn},
        {"presentationURL", presentation_url},
        {"modelDescription", written[model]},
    };
    std::string description =
        "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">\n"
        "<device xmlns:pnpx=\"http://schemas.microsoft.com/windows/pnpx/2005/11\">\n";
    for (const auto& element : elements) {
        description += '<';
        description.append(element.tag).append(">").append(element.text).append("</");
        description.append(element.tag).append(">\n");
    }
    return description += "</device>\n</root>\n";
}

}  // namespace

std::string description_document(const DeviceIdentity& device) {
    // A text too long for the description is shortened, never the description cut, which would
    // leave no XML.
    const written_text written[texts] = {xml_text(device.friendly_name), xml_text(device.model),
                                         xml_text(device.serial), xml_text(device.ipv4_address)};
    const std::size_t fixed = description_with(std::vector<std::string_view>(texts)).size();
    return description_with(fit_texts(
        {{written[name], 1}, {written[model], 3}, {written[serial], 1}, {written[address], 1}},
        device_document_limit - fixed));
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
