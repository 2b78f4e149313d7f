#include "CmdHandlers/upload_targets.h"

#include <boost/filesystem/operations.hpp>
#include <cstdlib>

#include "CmdHandlers/header_params.h"
#include "core/Log.h"
#include "device/entry_paths.h"
#include "device/free_names.h"
#include "device/new_folder.h"
#include "device/share_check.h"
#include "device/shared_folder.h"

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

// Makes the one folder `path` in its parent as that was opened and found in a share: a folder on
// the way swapped for a link after the share test cannot put the new folder outside the shares.
// True when made; false with `failure` clear when a folder is there already, and false with
// `failure` set when it cannot be made (`permission_denied` for a parent that opened outside).
bool make_folder_in_opened_parent(const fs::path& path, HVS::share_check& shares,
                                  boost::system::error_code& failure) {
    const HVS::folder_and_name place = HVS::split_entry(path.string());
    if (!HVS::is_plain_name(place.name)) {
        failure = boost::system::errc::make_error_code(boost::system::errc::invalid_argument);
        return false;
    }
    std::error_code opening;
    const HVS::unique_fd parent = HVS::open_shared_folder(place.folder, shares, opening);
    if (!parent.valid()) {
        failure.assign(opening.value(), boost::system::generic_category());
        return false;
    }
    return HVS::create_new_folder_at(parent.get(), place.name, failure);
}

}  // namespace

bool recuresive_create_directory(const fs::path& path, HVS::share_check& shares) {
    fs::path aggregate;
    for (const fs::path& element : path) {
        aggregate /= element;
        LOG(trace) << "path : " << element << ", aggregate path is : " << aggregate;
        if (is_present(aggregate)) {
            LOG(trace) << "this path is present!";
            continue;
        }
        if (!shares.holds(aggregate.string())) return false;
        boost::system::error_code failure;
        make_folder_in_opened_parent(aggregate, shares, failure);
        if (failure == boost::system::errc::permission_denied) return false;
        if (failure) throw fs::filesystem_error("Cannot make folder", aggregate, failure);
    }
    return true;
}

std::optional<HVS::new_file> create_upload_file(const std::string& folder,
                                                const std::string& file_name) {
    if (folder.empty()) {
        LOG(error) << "path should be before file!";
        return std::nullopt;
    }
    HVS::share_check shares;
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
    // Made in its folder as it was opened and found in a share: a folder on the way swapped for a
    // link since the tests above cannot put the file outside the shares.
    std::error_code failure;
    HVS::new_file made =
        HVS::create_file_in_share(wanted, true, HVS::new_file_mode, shares, failure);
    if (!made.fd.valid()) {
        LOG(error) << "Cannot open file " << made.path << " for writing: " << failure.message();
        return std::nullopt;
    }
    LOG(debug) << "writing to file: " << made.path;
    return made;
}

void make_emptyfolder(const std::string& folder) {
    HVS::share_check shares;
    const fs::path wanted = without_final_slash(folder);
    if (!shares.holds(wanted.string()) ||
        !recuresive_create_directory(wanted.parent_path(), shares)) {
        LOG(error) << "Cannot make empty folder - has no permissions!";
        return;
    }
    // The free name is looked for, and the folder made, in the parent as it was opened and found
    // in a share, so that a parent swapped for a link meanwhile neither puts the folder outside
    // nor tells by its name what lies there.
    const HVS::folder_and_name place = HVS::split_entry(wanted.string());
    std::error_code opening = std::make_error_code(std::errc::invalid_argument);
    HVS::unique_fd parent;
    if (HVS::is_plain_name(place.name))
        parent = HVS::open_shared_folder(place.folder, shares, opening);
    if (opening == std::errc::permission_denied) {
        LOG(error) << "Cannot make empty folder - has no permissions!";
        return;
    }
    if (!parent.valid()) {
        throw fs::filesystem_error(
            "Cannot make empty folder", wanted,
            boost::system::error_code(opening.value(), boost::system::generic_category()));
    }
    for (;;) {
        const fs::path target = HVS::free_path_in(parent.get(), wanted, true);
        if (!shares.holds(target.string())) {
            LOG(error) << "Cannot make empty folder - has no permissions!";
            return;
        }
        boost::system::error_code failure;
        if (HVS::create_new_folder_at(parent.get(), target.filename().string(), failure)) {
            LOG(debug) << "creating directory: " << target;
            return;
        }
        if (failure && failure != boost::system::errc::file_exists)
            throw fs::filesystem_error("Cannot make empty folder", target, failure);
        // Taken by a concurrent creator since the name was chosen: the next free one.
    }
}

void make_emptyfile(const std::string& folder, const std::string& name) {
    const fs::path wanted = folder + name;
    HVS::share_check shares;
    if (!shares.holds(wanted.string())) {
        LOG(error) << "Cannot make empty file - has no permissions!";
        return;
    }
    std::error_code failure;
    HVS::new_file made =
        HVS::create_file_in_share(wanted, true, HVS::new_file_mode, shares, failure);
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
