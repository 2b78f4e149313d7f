#include "CmdHandlers/upload_targets.h"

#include <fcntl.h>

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <cstdlib>

#include "CmdHandlers/header_params.h"
#include "core/Log.h"
#include "device/files/new_folder.h"
#include "device/files/temporary_names.h"
#include "device/paths/entry_paths.h"
#include "device/shares/share_check.h"
#include "device/shares/shared_folder.h"

namespace fs = boost::filesystem;

namespace {

bool is_present(const fs::path& path) {
    return fs::symlink_status(path).type() != fs::file_not_found;
}

void refuse_download(const fs::path& path) {
    LOG(error) << "Cannot download file - path " << path << " has no read permissions";
}

// A folder text may end in "/" (the files of a "path" part land inside it); the folder that it
// names does not.
fs::path without_final_slash(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

boost::system::error_code boost_error(const std::error_code& failure) {
    return {failure.value(), boost::system::system_category()};
}

}  // namespace

bool recuresive_create_directory(const fs::path& path, HVS::share_check& shares) {
    std::error_code failure;
    const fs::path stopped = HVS::create_missing_folders_in_share(path, shares, failure);
    if (failure == std::errc::permission_denied) return false;
    if (failure) throw fs::filesystem_error("Cannot make folder", stopped, boost_error(failure));
    return true;
}

int upload_targets::opened_folder(const std::string& folder, std::error_code& failure) {
    // A folder removed since it was opened would take no file: it is opened anew.
    if (kept.valid() && folder == kept_text && HVS::still_there(kept.get())) {
        failure.clear();
        return kept.get();
    }
    kept = HVS::open_shared_folder(folder, shares, failure);
    kept_text = kept.valid() ? folder : std::string();
    if (!kept.valid()) return -1;
    // Once per folder and upload, however its targets alternate between folders.
    const std::optional<HVS::folder_identity> identity = HVS::still_there(kept.get());
    if (identity && swept.insert(*identity).second)
        HVS::remove_stale_temporaries(kept.get(), folder);
    return kept.get();
}

int upload_targets::opened_parent(const fs::path& wanted, std::error_code& failure) {
    if (!HVS::is_plain_name(HVS::entry_name(wanted.string()))) {
        failure = std::make_error_code(std::errc::invalid_argument);
        return -1;
    }
    return opened_folder(HVS::parent_of(wanted.string()), failure);
}

HVS::new_file upload_targets::new_file_at(const fs::path& wanted, std::error_code& failure) {
    const int folder = opened_parent(wanted, failure);
    if (folder < 0) return {wanted, {}, {}};
    return HVS::create_file_in_opened_folder(folder, wanted, true, HVS::new_file_mode, failure);
}

upload_target upload_targets::temporary_file_at(const fs::path& wanted, std::error_code& failure) {
    upload_target made{{}, {}, wanted};
    const int folder = opened_parent(wanted, failure);
    if (folder < 0) return made;
    // A descriptor of its own: the kept folder may be another one by the time the file is named.
    made.folder = HVS::unique_fd(::fcntl(folder, F_DUPFD_CLOEXEC, 3));
    if (!made.folder.valid()) {
        failure = {errno, std::generic_category()};
        return made;
    }
    made.file = HVS::create_temporary_file_at(made.folder.get(), HVS::entry_name(wanted.string()),
                                              HVS::new_file_mode, failure);
    return made;
}

std::optional<upload_target> upload_targets::create_file(const std::string& folder,
                                                         const std::string& file_name) {
    if (folder.empty()) {
        LOG(error) << "path should be before file!";
        return std::nullopt;
    }
    if (!shares.holds(folder) ||
        (!is_present(folder) && !recuresive_create_directory(folder, shares))) {
        refuse_download(folder);
        return std::nullopt;
    }
    const fs::path wanted = folder + file_name;
    if (!shares.holds(wanted.string())) {
        refuse_download(wanted);
        return std::nullopt;
    }
    std::error_code failure;
    upload_target made = temporary_file_at(wanted, failure);
    if (!made.file.fd.valid()) {
        LOG(error) << "Cannot open file " << wanted << " for writing: " << failure.message();
        return std::nullopt;
    }
    LOG(debug) << "writing to file: " << wanted;
    return made;
}

void upload_targets::make_empty_folder(const std::string& folder) {
    const fs::path wanted = without_final_slash(folder);
    if (!shares.holds(wanted.string()) ||
        !recuresive_create_directory(wanted.parent_path(), shares)) {
        LOG(error) << "Cannot make empty folder - has no permissions!";
        return;
    }
    std::error_code failure;
    const int parent = opened_parent(wanted, failure);
    fs::path made = wanted;
    if (parent >= 0) made = HVS::create_folder_at_free_name(parent, wanted, shares, failure);
    if (failure == std::errc::permission_denied) {
        LOG(error) << "Cannot make empty folder - has no permissions!";
        return;
    }
    if (failure) throw fs::filesystem_error("Cannot make empty folder", made, boost_error(failure));
    LOG(debug) << "creating directory: " << made;
}

void upload_targets::make_empty_file(const std::string& folder, const std::string& name) {
    const fs::path wanted = folder + name;
    if (!shares.holds(wanted.string())) {
        LOG(error) << "Cannot make empty file - has no permissions!";
        return;
    }
    std::error_code failure;
    HVS::new_file made = new_file_at(wanted, failure);
    if (!made.fd.valid()) {
        LOG(error) << "Cannot create empty file " << made.path << ": " << failure.message();
        return;
    }
    LOG(debug) << "creating emptyfile: " << made.path;
    if (made.fd.close() != 0) LOG(error) << "Cannot close empty file " << made.path;
}

void make_fileinfo(const std::string& /*file_path*/, const std::string& info) {
    std::string marker = read_param(info, "lastmodified");
    LOG(debug) << "Last modified marker: " << marker;
    if (marker.size() >= 4) marker.resize(marker.size() - 3);  // milliseconds to seconds
    const long long seconds = std::strtoll(marker.c_str(), nullptr, 10);
    LOG(debug) << "timestamp is " << seconds;
}
