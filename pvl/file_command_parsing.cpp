#include "pvl/file_command_parsing.h"

#include <boost/lexical_cast.hpp>
#include <boost/make_shared.hpp>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "core/Log.h"
#include "device/shares/share_check.h"
#include "pvl/command_model.h"

namespace pvl {
namespace {

using tinyxml2::XMLElement;
using Params = boost::shared_ptr<XMLRequestProcessor::Base_Command>;

// Calls `set(name, text)` for every parameter element that has a "name"; `text` is null for an
// element without text.
template <class Set>
void for_each_parameter(const XMLElement& method, Set set) {
    for (const XMLElement* p = method.FirstChildElement(); p; p = p->NextSiblingElement()) {
        if (const char* name = p->Attribute("name")) set(std::string_view(name), p->GetText());
    }
}

// A parameter without text leaves its field as it was.
void set_field(std::string& field, const char* text, const char* record) {
    if (!text) return;
    field = text;
    LOG(debug) << record << field;
}

void append_entry(std::list<std::string>& files, const char* text) {
    if (!text) throw std::logic_error("\"file-or-folder\" parameter without text");
    files.emplace_back(text);
    LOG(debug) << "file-or-folder = " << files.back();
}

// Every path is tested as it is read, and the first outside the shares ends the parse; the
// shares are listed once for all of them, so a method of thousands of paths costs one listing.
Params read_grab(const XMLElement& method) {
    auto params = boost::make_shared<XMLRequestProcessor::FS_Grub>();
    params->shares = std::make_shared<HVS::share_check>();
    for_each_parameter(method, [&](std::string_view name, const char* text) {
        if (!text) return;
        if (name == "path") {
            set_field(params->path, text, "path = ");
            if (!params->shares->holds(params->path)) {
                LOG(error) << "Error! given path is not a share!";
                throw ParseEnds{};
            }
        } else if (name == "attr") {
            params->attr = boost::lexical_cast<std::int16_t>(text);
            LOG(debug) << "attr = " << params->attr;
        }
    });
    return params;
}

Params read_rename(const XMLElement& method) {
    auto params = boost::make_shared<XMLRequestProcessor::FS_Rename_Params>();
    for_each_parameter(method, [&](std::string_view name, const char* text) {
        if (name == "old-path") set_field(params->oldPath, text, "old-path = ");
        if (name == "new-name") set_field(params->newName, text, "new-name = ");
    });
    return params;
}

Params read_remove(const XMLElement& method) {
    auto params = boost::make_shared<XMLRequestProcessor::FS_Remove_Params>();
    for_each_parameter(method, [&](std::string_view name, const char* text) {
        if (name == "file-or-folder") append_entry(params->files, text);
        if (name == "from-folder") set_field(params->fromFolder, text, "from-folder = ");
    });
    return params;
}

// Copy and move read the same parameters; only the record of "to-folder" differs.
template <class Transfer>
Params read_transfer(const XMLElement& method, const char* to_folder_record) {
    auto params = boost::make_shared<Transfer>();
    for_each_parameter(method, [&](std::string_view name, const char* text) {
        if (name == "file-or-folder") append_entry(params->files, text);
        if (name == "from-folder") set_field(params->fromFolder, text, "from-folder = ");
        if (name == "to-folder") set_field(params->toFolder, text, to_folder_record);
    });
    return params;
}

Params read_copy(const XMLElement& method) {
    return read_transfer<XMLRequestProcessor::FS_Copy_Params>(method, "to-folder = ");
}

Params read_move(const XMLElement& method) {
    return read_transfer<XMLRequestProcessor::FS_Move_Params>(method, "to-folder =  ");
}

Params read_makedir(const XMLElement& method) {
    auto params = boost::make_shared<XMLRequestProcessor::FS_Makedir_Params>();
    for_each_parameter(method, [&](std::string_view name, const char* text) {
        if (name == "path") set_field(params->path, text, "path = ");
    });
    return params;
}

void set_quietly(std::string& field, const char* text) {
    if (text) field = text;
}

Params read_preview(const XMLElement& method) {
    auto params = boost::make_shared<XMLRequestProcessor::FS_Preview_Params>();
    for_each_parameter(method, [&](std::string_view name, const char* text) {
        if (name == "path") set_quietly(params->path, text);
        if (name == "width") set_quietly(params->width, text);
        if (name == "height") set_quietly(params->height, text);
    });
    return params;
}

struct FileCommand {
    std::string_view word;  // both resource words
    const char* method;
    XMLRequestProcessor::Command_type type;
    Params (*read)(const XMLElement&);
};

constexpr FileCommand file_commands[] = {
    {"FSGrabNode", "fs.grab", XMLRequestProcessor::FS_GRAB, read_grab},
    {"FSRename", "fs.rename", XMLRequestProcessor::FS_RENAME, read_rename},
    {"FSRm", "fs.rm", XMLRequestProcessor::FS_REMOVE, read_remove},
    {"FSCp", "fs.cp", XMLRequestProcessor::FS_COPY, read_copy},
    {"FSMv", "fs.mv", XMLRequestProcessor::FS_MOVE, read_move},
    {"FSMkdir", "fs.mkdir", XMLRequestProcessor::FS_MAKEDIR, read_makedir},
    {"FSFilePreview", "fs.preview", XMLRequestProcessor::FS_PREVIEW, read_preview},
};

const FileCommand* find_file_command(const XMLRequestProcessor::XSCommand& command) {
    if (command.resourceId != command.resourceType) return nullptr;
    for (const auto& row : file_commands) {
        if (row.word == command.resourceId) return &row;
    }
    return nullptr;
}

}  // namespace

void parse_file_command(const XMLElement& element, XMLRequestProcessor::XSCommand& command) {
    const FileCommand* row = find_file_command(command);
    if (!row) return;
    const std::string_view method = row->method;
    for (const XMLElement* m = element.FirstChildElement(); m; m = m->NextSiblingElement()) {
        const char* name = m->Attribute("method");
        if (!name || method != name) continue;
        LOG(debug) << "method=" << row->method;
        Params params = row->read(*m);
        if (params->isGood()) command.commands.emplace_back(row->type, std::move(params));
    }
}

}  // namespace pvl
