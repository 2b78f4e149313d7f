#include "CmdHandlers/token_store.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <exception>
#include <sstream>
#include <stdexcept>

#include "CmdHandlers/timestamp_list.h"
#include "CmdHandlers/token_names.h"
#include "core/Log.h"
#include "core/unique_fd.h"
#include "device/files/new_file.h"
#include "device/files/private_folder.h"
#include "device/files/rename_no_replace.h"

namespace bip = boost::interprocess;

/// Where a session's token file is reached: its folder, the lock's or one the session opened
/// itself and closes with it.
struct token_place {
    int folder;
    HVS::unique_fd opened;
};

namespace {

// The folder of a token file named by its path, opened and checked as the lock checks its own.
HVS::private_folder open_folder_of(const boost::filesystem::path& path) {
    return HVS::open_private_folder(path.has_parent_path() ? path.parent_path() : ".");
}

std::unique_ptr<token_place> place_of(const boost::filesystem::path& path) {
    HVS::unique_fd folder = open_folder_of(path).fd;
    const int fd = folder.get();
    return std::make_unique<token_place>(token_place{fd, std::move(folder)});
}

[[noreturn]] void throw_removal_failure(const boost::filesystem::path& path,
                                        const std::error_code& failure) {
    throw boost::filesystem::filesystem_error(
        "Cannot remove the token file", path,
        boost::system::error_code(failure.value(), boost::system::system_category()));
}

// The list goes first, then the segment: left behind, every ended session would keep 64 KiB of
// memory.
void remove_segment(const std::string& name) {
    try {
        bip::managed_shared_memory memory(bip::open_only, name.c_str());
        // Not waited for: its lock can only be held by a process that died holding it.
        auto destroy = [&] { memory.destroy<timestamp_list>(timestamp_list_name); };
        if (!memory.try_atomic_func(destroy)) {
            throw std::runtime_error("locked by a process that ended");
        }
        LOG(debug) << "successfully deleted token vector";
    } catch (const std::exception&) {
        LOG(error) << "Error while deleting token vector with name " << name;
    }
    bip::shared_memory_object::remove(name.c_str());
}

void remove_token_file(int folder, const boost::filesystem::path& path) {
    const std::error_code failure = HVS::remove_new_file(folder, path.filename().string());
    if (failure && failure != std::errc::no_such_file_or_directory)
        throw_removal_failure(path, failure);
}

}  // namespace

Token open_session(int folder, const boost::filesystem::path& path) {
    return Token(path, std::make_unique<token_place>(token_place{folder, {}}));
}

void remove_session(int folder, const boost::filesystem::path& path) {
    remove_segment(session_segment_name(path));
    remove_token_file(folder, path);
}

Token::Token(const boost::filesystem::path& path) : Token(path, place_of(path)) {}

Token::Token(const boost::filesystem::path& path, std::unique_ptr<token_place> reached)
    : last_timestamp(get_last_timestamp(path)),
      creating_timestamp(get_creating_timestamp(path)),
      prefix(get_name_prefix(path)),
      file(path),
      place(std::move(reached)) {
    std::string text;
    if (HVS::read_private_file(place->folder, file.filename().string(), text)) {
        LOG(error) << "Cannot open file";
        return;
    }
    std::istringstream lines(text);
    std::getline(lines, secret);
    std::getline(lines, user);
    segment.reset(new token_segment{{bip::open_only, segment_name().c_str()}});
}

Token::~Token() = default;

std::string Token::segment_name() const { return session_segment_name(file); }

void Token::set_new_timestamp(std::uint64_t ts) {
    const std::string name = file.filename().string();
    const std::string renamed = segment_name() + "_" + timestamp2hex(ts);
    // An unchanged timestamp keeps the name: the file is where it is to be already.
    if (renamed != name) {
        const std::error_code failure = HVS::rename_file_into_place_at(
            {place->folder, name.c_str()}, {place->folder, renamed.c_str()});
        if (failure) {
            LOG(error) << "Cannot move token file " << name << " to " << renamed << ": "
                       << failure.message();
            return;
        }
    }
    file = file.parent_path() / renamed;
    last_timestamp = ts;
}

// Every use of a segment holds the token folder's lock, so the segment's own lock can be taken
// only by a process that died holding it, and then it stays taken for ever: a check that waited
// for it would hold the folder's lock, and with it every later check, for good. Such a session is
// passed over, and proves nothing again.
timestamp_list* Token::get_token_vector() {
    if (!segment) return nullptr;
    timestamp_list* list = nullptr;
    auto find = [&] { list = segment->memory.find<timestamp_list>(timestamp_list_name).first; };
    try {
        if (!segment->memory.try_atomic_func(find)) {
            LOG(error) << "The session " << segment_name()
                       << " is locked by a process that ended; it is passed over";
            return nullptr;
        }
    } catch (const std::exception&) {
        LOG(error) << "cannot load token vector with name " << segment_name();
        return nullptr;
    }
    return list;
}

void Token::add_timestamp_to_list(std::uint64_t ts) {
    auto* list = get_token_vector();
    if (!list) return;
    // A list made with less room, by an earlier version, grows to it; none grows beyond it.
    if (list->size() >= timestamp_list_room) throw bip::bad_alloc();
    list->push_back(ts);
}

bool Token::check_if_present(std::uint64_t ts) {
    if (auto* list = get_token_vector()) {
        for (const std::uint64_t entry : *list) {
            if (entry == ts) {
                LOG(debug) << "Found timestamp " << ts;
                return true;
            }
            LOG(debug) << "timestamp " << entry << " is still in vector...";
        }
    }
    LOG(debug) << "Timestamp is not present";
    return false;
}

bool Token::delete_timestamp(std::uint64_t entry) const {
    // Entries above the last timestamp stay: they were accepted by a request whose rename failed,
    // and 0 stays like any other entry, so neither can be accepted a second time.
    return entry < last_timestamp && last_timestamp - entry >= 5001;
}

void Token::clean_timestamps_vector() {
    auto* list = get_token_vector();
    if (!list) return;
    list->erase(std::remove_if(list->begin(), list->end(),
                               [this](std::uint64_t entry) { return delete_timestamp(entry); }),
                list->end());
}

void Token::RemoveToken(const boost::filesystem::path& path) {
    // A folder that is refused is left as it is, segment and all; a missing one holds nothing.
    const HVS::private_folder folder = open_folder_of(path);
    if (!folder.fd.valid() && folder.failure != std::errc::no_such_file_or_directory)
        throw_removal_failure(path, folder.failure);
    remove_segment(session_segment_name(path));
    if (folder.fd.valid()) remove_token_file(folder.fd.get(), path);
}
