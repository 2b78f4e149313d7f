#include "CmdHandlers/upload_parts.h"

#include <strings.h>

#include "CmdHandlers/header_params.h"
#include "core/Log.h"

namespace {

// A header, or the text of a part that is held in memory, may not grow beyond this.
constexpr std::size_t text_limit = 64 * 1024;

}  // namespace

upload_parts::upload_parts(std::uint32_t buffer_size) : output(buffer_size) {}

int upload_parts::stop() {
    failed = true;
    return 1;
}

int upload_parts::read_header_name(const char* at, std::size_t length) {
    if (reading_value) take_header();
    return append_text(header_name, held_dispositions + header_name.size(), at, length, "Header");
}

int upload_parts::read_header_value(const char* at, std::size_t length) {
    reading_value = true;
    return append_text(header_value, held_dispositions + header_name.size() + header_value.size(),
                       at, length, "Header");
}

// A part's headers act only once their block has ended: a block that the parser refuses midway
// makes nothing, wherever the stream's chunks happen to end.
int upload_parts::headers_complete() {
    // A name without a value (a line without ":") ended the headers: it is no header.
    if (reading_value) take_header();
    header_name.clear();
    std::vector<std::string> taken = std::move(dispositions);
    dispositions.clear();
    held_dispositions = 0;
    for (const std::string& value : taken) run_disposition(value);
    return 0;  // a refused part is ignored, the stream goes on
}

void upload_parts::take_header() {
    const std::string name = std::move(header_name);
    std::string value = std::move(header_value);
    header_name.clear();
    header_value.clear();
    reading_value = false;
    if (strcasecmp(name.c_str(), "content-disposition") != 0) return;
    LOG(debug) << "header is content-disposition";
    held_dispositions += value.size();
    dispositions.push_back(std::move(value));
}

void upload_parts::run_disposition(const std::string& value) {
    const std::string part = read_param(value, "name");
    LOG(debug) << "name found: " << part;
    static const struct {
        const char* name;
        int (upload_parts::*command)(std::string_view);
    } commands[] = {
        {"path", &upload_parts::process_path_command},
        {"file", &upload_parts::process_file_command},
        {"fileinfo", &upload_parts::process_fileinfo_command},
        {"zerofile", &upload_parts::process_zerofile_command},
        {"emptyfolder", &upload_parts::process_emptyfolder_command},
    };
    for (const auto& command : commands) {
        if (part == command.name) (this->*command.command)(value);
    }
}

int upload_parts::process_path_command(std::string_view) {
    LOG(debug) << "found path! ";
    folder.clear();
    kind = PART_PATH;
    return 0;
}

int upload_parts::process_emptyfolder_command(std::string_view) {
    LOG(debug) << "empty folder";
    kind = PART_EMPTYFOLDER;
    folder.clear();
    return 0;
}

int upload_parts::process_fileinfo_command(std::string_view) {
    LOG(debug) << "fileinfo found!";
    file_info.clear();
    kind = PART_FILEINFO;
    return 0;
}

int upload_parts::process_zerofile_command(std::string_view) {
    LOG(debug) << "found zerofile! ";
    file_name.clear();
    kind = PART_ZEROFILE;
    return 0;
}

int upload_parts::process_file_command(std::string_view value) {
    LOG(debug) << "found file! ";
    std::string name = read_param(value, "filename");
    if (name.empty()) {
        LOG(error) << "cannot find filename param in file content_disposition";
        return -1;
    }
    file_name = std::move(name);
    kind = PART_FILE;
    if (!output.close()) output.discard();  // a second disposition of the same part starts over
    auto made = targets.create_file(folder, file_name);
    if (!made) return -1;  // the body is dropped
    output.open(std::move(made->file), std::move(made->folder), std::move(made->wanted));
    return 0;
}

int upload_parts::append_text(std::string& text, std::size_t held, const char* at,
                              std::size_t length, const char* what) {
    if (held + length > text_limit) {
        LOG(error) << what << " of more than " << text_limit << " bytes. Stop uploading.";
        return stop();
    }
    text.append(at, length);
    return 0;
}

int upload_parts::append_text(std::string& text, const char* at, std::size_t length) {
    return append_text(text, text.size(), at, length, "Part text");
}

int upload_parts::par_data(const char* at, std::size_t length) {
    switch (kind) {
        case PART_NONE:
            return 0;
        case PART_PATH:
        case PART_EMPTYFOLDER:
            return append_text(folder, at, length);
        case PART_FILEINFO:
            return append_text(file_info, at, length);
        case PART_ZEROFILE:
            return append_text(file_name, at, length);
        case PART_FILE:
            break;
    }
    if (!output.is_open()) {
        LOG(debug) << "file is not opened.";
        return 0;
    }
    if (output.add(at, length)) return 0;
    output.discard();
    return stop();
}

int upload_parts::part_data_end() {
    LOG(debug) << "part data end!";
    const part_kind ended = kind;
    kind = PART_NONE;
    switch (ended) {
        case PART_FILE:
            if (!output.is_open()) break;
            LOG(debug) << "closing file!";
            if (!output.close()) {
                output.discard();
                return stop();
            }
            break;
        case PART_EMPTYFOLDER:
            targets.make_empty_folder(folder);
            break;
        case PART_ZEROFILE:
            targets.make_empty_file(folder, file_name);
            break;
        case PART_FILEINFO:
            make_fileinfo(folder + file_name, file_info);
            break;
        case PART_PATH:
        case PART_NONE:
            break;
    }
    return 0;
}

void upload_parts::begin_step(const char* chunk, std::size_t length) {
    output.begin_step(chunk, length);
}

bool upload_parts::end_step() {
    if (!output.is_open() || output.flush()) return true;
    output.discard();
    failed = true;
    return false;
}

void upload_parts::end_stream() {
    if (!output.is_open()) return;
    LOG(error) << "Upload stream ended inside file " << output.path();
    // What arrived is kept under the file's name, unless it was not all written.
    if (!output.close()) output.discard();
}
