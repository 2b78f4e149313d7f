// The "fs" transfers: a device file sent to the cloud ("fs upload") through the transfer tool, and
// the start of a download into the device through the downloader. Neither is answered.

#include <qvagent/Transaction.h>
#include <sys/stat.h>

#include <boost/filesystem/path.hpp>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "CmdHandlers/command_arguments.h"
#include "CmdHandlers/fs_operations.h"
#include "CmdHandlers/transfer_tool_call.h"
#include "core/Log.h"
#include "core/base64.h"
#include "core/device_paths.h"
#include "core/nvram_helpers.h"
#include "device/shares/share_check.h"
#include "device/shares/shared_folder.h"
#include "device/tools/run_tool.h"

namespace fs_operations {
namespace {

std::string nvram_text(const char* key) {
    std::string value;
    nvram_get_value(key, value);
    return value;
}

// Only an http or https address and a header of one line are handed on: the tool would take an
// option or a file address as writing anywhere on the router.
bool refuses_target(const std::string& url, const std::string& guid) {
    if (!is_http_url(url)) {
        LOG(error) << "Cannot upload file - the target is no http or https address";
        return true;
    }
    if (has_control_character(guid)) {
        LOG(error) << "Cannot upload file - the guid holds a control character";
        return true;
    }
    return false;
}

std::mutex limits_lock;
transfer_limits limits_in_force;

transfer_limits current_limits() {
    const std::lock_guard<std::mutex> held(limits_lock);
    return limits_in_force;
}

// The file the transfer tool reads: the descriptor opened and checked here, never the name, so
// that no folder swapped for a link since then changes what is sent. The name the tool would
// have given the file in the address is given here.
void send(Transaction& transaction, const HVS::unique_fd& file, std::uint64_t size,
          const std::string& path, const std::string& url) {
    const std::string config =
        credentials_config(nvram_text("quorvane_hostname"), nvram_text("quorvane_password"));
    const transfer_limits limits = current_limits();
    const std::string target =
        transfer_target(url, boost::filesystem::path(path).filename().string());
    const std::string handed = "/dev/fd/" + std::to_string(HVS::handed_descriptor);
    HVS::child_request request{
        transfer_tool_arguments(handed, "IO-Token: " + transaction.getGuid(), target, limits, size),
        HVS::child_output::discard, config};
    request.time_limit = overall_limit(limits, size);
    request.handed = file.get();
    const int status = HVS::run_child(request).status;
    if (status != 0) LOG(error) << "The upload of " << path << " failed: status " << status;
    transaction.setCode(CODE_NOREPLY);
}

// Request parameters 3 to 6 of a download by index, read in the order 4, 5, 3 and trimmed, then
// 6 as it is (empty when absent); nothing when 4, 5 or 3 is missing. Peers rely on the closing
// fields of a remote request among them.
std::optional<std::map<int, std::string>> download_fields(const command_arguments& arguments) {
    std::map<int, std::string> fields;
    for (const int index : {4, 5, 3}) {
        const auto field = arguments.field(index);
        if (!field) return std::nullopt;
        fields[index] = trimmed(*field);
    }
    fields[6] = arguments.field(6).value_or("");
    return fields;
}

// The downloader's argument: the guid and the fields 6, 3, 4 and 5, joined by ":". For a record
// (`record_of` given) the field holding the caller's auth info is left out.
std::string joined(const std::string& guid, const std::map<int, std::string>& fields,
                   const command_arguments* record_of = nullptr) {
    std::string argument = guid;
    for (const int index : {6, 3, 4, 5}) {
        const bool hidden = record_of && record_of->is_auth_field(index);
        argument += ":" + (hidden ? std::string() : fields.at(index));
    }
    return argument;
}

}  // namespace

void send_file(Transaction& transaction, const command_arguments& arguments, std::string& pending) {
    transaction.setMethod("upload");
    const auto received = arguments.argument(1);
    if (!received) {
        pending = "getRequestParam(1) failed";
        LOG(error) << "<fscmd::execute> [upload] getRequestParam(1) failed";
        return;
    }
    const std::string path = trimmed(*received);
    LOG(debug) << "fscmd: upload outfilename=" << path;
    transaction.addResponseParam(path);
    struct stat facts {};
    HVS::share_check shares;
    bool examined = false;
    const std::optional<HVS::unique_fd> file =
        HVS::open_file_to_send(path, shares, facts, examined);
    if (examined) pending = "file is opened to be upload";
    if (!file) return;
    const std::string url = base64_decode(arguments.argument(2).value_or(""));
    if (refuses_target(url, transaction.getGuid())) return;
    send(transaction, *file, static_cast<std::uint64_t>(facts.st_size), path, url);
}

void set_transfer_limits(const transfer_limits& limits) {
    const std::lock_guard<std::mutex> held(limits_lock);
    limits_in_force = limits;
}

void download(Transaction& transaction, const command_arguments& arguments, std::string& pending) {
    LOG(debug) << "fscmd: download stream operation";
    transaction.setMethod("downloadstream");
    transaction.setCode(CODE_NOREPLY);
    const auto fields = download_fields(arguments);
    if (!fields) {
        LOG(error) << "<fscmd::execute> [download] getRequestParam(1,2,3) failed";
        pending = "getRequestParam(1,2,3) failed";
        return;
    }
    const std::string& guid = transaction.getGuid();
    if (!guid.empty() && guid[0] == '-') {
        LOG(error) << "Cannot download - the guid would be taken for an option";
        transaction.setCode(CODE_FAILED);
        return;
    }
    const std::string program = device_path(fixed_path::downloader_program);
    LOG(debug) << "run string is " << program << " \"" << joined(guid, *fields, &arguments) << "\"";
    HVS::run_child({{program, joined(guid, *fields)}, HVS::child_output::discard, std::nullopt});
    pending = "ok";
}

}  // namespace fs_operations
