// The replies of the file commands: each carries out its operation through the file services and
// writes the outcome, a "status", a preview or the folder listings, into its response.

#include <ctime>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/xml_printer.h"
#include "device/files/directory_listing.h"
#include "device/files/file_operations.h"
#include "pvl/command_model.h"
#include "pvl/reply_creator.h"
#include "pvl/reply_elements.h"

using Command_list = XMLRequestProcessor::Command_list;
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace {

// Carries out the first entry of `commands` when it has the builder's tag, and tells on `element`
// whether it succeeded. Later entries are not carried out.
template <typename Params, typename Operation>
bool carry_out_first(XMLElement* element, const Command_list& commands,
                     XMLRequestProcessor::Command_type tag, Operation operation) {
    if (commands.empty() || commands.front().first != tag) return false;
    const auto* params = static_cast<const Params*>(commands.front().second.get());
    const bool done = params && operation(*params);
    element->SetAttribute("status", done ? "success" : "failed");
    return done;
}

}  // namespace

bool XMLReplyCreator::FSRename(XMLDocument&, XMLElement* element, const Command_list& commands) {
    return carry_out_first<XMLRequestProcessor::FS_Rename_Params>(
        element, commands, XMLRequestProcessor::FS_RENAME,
        [](const auto& params) { return HVS::rename_file(params.oldPath, params.newName); });
}

bool XMLReplyCreator::FSRm(XMLDocument&, XMLElement* element, const Command_list& commands) {
    return carry_out_first<XMLRequestProcessor::FS_Remove_Params>(
        element, commands, XMLRequestProcessor::FS_REMOVE,
        [](const auto& params) { return HVS::delete_files(params.files, params.fromFolder) == 1; });
}

bool XMLReplyCreator::FSCp(XMLDocument&, XMLElement* element, const Command_list& commands) {
    return carry_out_first<XMLRequestProcessor::FS_Copy_Params>(
        element, commands, XMLRequestProcessor::FS_COPY, [](const auto& params) {
            return HVS::copy_files(params.files, params.fromFolder, params.toFolder) == 1;
        });
}

bool XMLReplyCreator::FSMv(XMLDocument&, XMLElement* element, const Command_list& commands) {
    return carry_out_first<XMLRequestProcessor::FS_Move_Params>(
        element, commands, XMLRequestProcessor::FS_MOVE, [](const auto& params) {
            return HVS::move_files(params.files, params.fromFolder, params.toFolder);
        });
}

bool XMLReplyCreator::FSMkdir(XMLDocument&, XMLElement* element, const Command_list& commands) {
    return carry_out_first<XMLRequestProcessor::FS_Makedir_Params>(
        element, commands, XMLRequestProcessor::FS_MAKEDIR,
        [](const auto& params) { return HVS::create_directory(params.path); });
}

bool XMLReplyCreator::FSFilePreview(XMLDocument& doc, XMLElement* element,
                                    const Command_list& commands) {
    if (commands.empty() || commands.front().first != XMLRequestProcessor::FS_PREVIEW) return false;
    const auto* params =
        static_cast<const XMLRequestProcessor::FS_Preview_Params*>(commands.front().second.get());
    if (!params) return false;
    tinyxml2::XMLText* preview =
        doc.NewText(HVS::get_preview(params->path, params->width, params->height).c_str());
    preview->SetCData(true);
    element->InsertFirstChild(preview);
    return true;
}

namespace {

// Modification times are told in UTC, to the minute, whatever the device's time zone.
std::string utc_minute(std::time_t time) {
    std::tm parts{};
    char text[32];
    if (!gmtime_r(&time, &parts) ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts) == 0) {
        return "";
    }
    return text;
}

// Prints one entry the way the listing document would print its "i" element.
void print_entry(ReplyPrinter& listing, const HVS::File& file) {
    listing.OpenElement("i");
    listing.push_attribute("t", HVS::File::get_type(file.type));
    listing.push_attribute("n", file.name);
    if (file.type == HVS::File::TYPE_FILE) listing.push_attribute("s", std::to_string(file.size));
    listing.push_attribute("m", utc_minute(file.mtime));
    listing.CloseElement();
}

// Prints the listing of one grab; false when the folder could not be listed.
bool print_grab(ReplyPrinter& listing, const XMLRequestProcessor::FS_Grub& grab) {
    LOG(debug) << "path=" << grab.path << " attr=" << grab.attr;
    listing.OpenElement("fsgrab");
    listing.push_attribute("r", grab.path);
    std::vector<HVS::File> files;
    HVS::share_check fresh;
    if (!HVS::get_file_list(grab.path, files, grab.shares ? *grab.shares : fresh)) {
        LOG(error) << "get_file_list return false.";
        return false;
    }
    for (const auto& file : files) print_entry(listing, file);
    listing.CloseElement();
    return true;
}

}  // namespace

// The listing is printed as it is read, with the text a listing document would print, so that a
// large folder is held once as records and once as text rather than also as a tree of nodes.
bool XMLReplyCreator::FSGrabNode(XMLDocument& doc, XMLElement* element,
                                 const Command_list& commands) {
    ReplyPrinter listing;
    listing.PushDeclaration("xml version=\"1.0\" encoding=\"UTF-8\"");
    for (const auto& [tag, params] : commands) {
        // Only the tag says that the object is a listing's; it is converted after the check.
        if (tag != XMLRequestProcessor::FS_GRAB || !params) continue;
        const auto& grab = static_cast<const XMLRequestProcessor::FS_Grub&>(*params);
        if (!print_grab(listing, grab)) {
            pvl::mark_response_failed(element);
            return false;
        }
    }
    LOG(debug) << "cdata:" << listing.CStr();
    pvl::replace_content_with_cdata(doc, element->Parent()->ToElement(), listing.CStr());
    return true;
}
