// The replies about the USB volumes: the volume collection with its fixed properties, and the
// short summary that travels as a document of its own inside the response.

#include <cstdint>
#include <string>
#include <vector>

#include "core/xml_printer.h"
#include "device/facts/volumes.h"
#include "pvl/reply_creator.h"
#include "pvl/reply_elements.h"

using pvl::add_values;
using pvl::append_element;
using pvl::set_attributes;
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace {

// Sizes are told in whole units of 1024 bytes, cut toward zero.
std::string kibibytes(std::int64_t bytes) { return std::to_string(bytes / 1024); }

std::vector<HVS::USBVolume> usb_volumes() {
    std::vector<HVS::USBVolume> volumes;
    HVS::get_usb_volumes(volumes);
    return volumes;
}

void add_volume(XMLDocument& doc, XMLElement* collection, const HVS::USBVolume& volume) {
    XMLElement* element = append_element(doc, collection, "Volume");
    set_attributes(
        element, {{"resource-id", volume.id}, {"resource-type", "Volume"}, {"ejectable", "false"}});
    XMLElement* properties = append_element(doc, element, "Property_List");
    add_values(doc, properties,
               {
                   {"Volume_Name", volume.id},
                   {"Volume_Mode", "0"},
                   {"AltRoot", ""},
                   {"DeDup", ""},
                   {"AutoExpand", "on"},
                   {"AutoReplace", "on"},
                   {"CacheFile", ""},
                   {"Delegation", "on"},
                   {"ListSnapshots", "on"},
                   {"Version", "0"},
                   {"Allocated", kibibytes(volume.capacity)},
                   {"Capacity", kibibytes(volume.capacity)},
                   {"Free", kibibytes(volume.free)},
                   {"Available", kibibytes(volume.free)},
                   {"GUID", "64d1b66c-11f6-4604-845b-b293fa3b446e"},
                   {"Health", "UNPROTECTED"},
                   {"Checksum", "on"},
               });
    append_element(doc, properties, "Encryption")->SetAttribute("enabled", "0");
}

}  // namespace

bool XMLReplyCreator::Volumes(XMLDocument& doc, XMLElement* element) {
    element->SetName("Volume_Collection");
    for (const auto& volume : usb_volumes()) add_volume(doc, element, volume);
    return true;
}

bool XMLReplyCreator::FSInfo(XMLDocument& doc, XMLElement* element) {
    XMLDocument summary(true, tinyxml2::PRESERVE_WHITESPACE);
    summary.InsertEndChild(summary.NewDeclaration());
    XMLElement* root = summary.NewElement("fsinfo");
    summary.InsertEndChild(root);
    for (const auto& volume : usb_volumes()) {
        XMLElement* line = summary.NewElement("volume");
        root->InsertEndChild(line);
        set_attributes(line, {{"mount", volume.fs_path},
                              {"size", kibibytes(volume.capacity)},
                              {"free", kibibytes(volume.free)},
                              {"descr", volume.id}});
    }
    ReplyPrinter printer;
    summary.Print(&printer);
    pvl::replace_content_with_cdata(doc, element->Parent()->ToElement(), printer.CStr());
    return true;
}
