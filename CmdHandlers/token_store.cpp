#include <qvagent/Token.h>

#include <algorithm>
#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <exception>
#include <stdexcept>

#include "CmdHandlers/timestamp_list.h"
#include "CmdHandlers/token_names.h"
#include "core/Log.h"

namespace bip = boost::interprocess;

Token::Token(const boost::filesystem::path& path)
    : last_timestamp(get_last_timestamp(path)),
      creating_timestamp(get_creating_timestamp(path)),
      prefix(get_name_prefix(path)),
      file(path) {
    boost::filesystem::ifstream in(path);
    if (!in) {
        LOG(error) << "Cannot open file";
        return;
    }
    std::getline(in, secret);
    std::getline(in, user);
    segment.reset(new token_segment{{bip::open_only, segment_name().c_str()}});
}

Token::~Token() = default;

std::string Token::segment_name() const { return session_segment_name(file); }

void Token::set_new_timestamp(std::uint64_t ts) {
    const auto renamed = file.parent_path() / (segment_name() + "_" + timestamp2hex(ts));
    try {
        boost::filesystem::rename(file, renamed);
    } catch (const std::exception& failure) {
        LOG(error) << "Cannot move token file: " << failure.what();
        return;
    }
    file = renamed;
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
    const std::string name = session_segment_name(path);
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
    // The segment goes too: left behind, every ended session would keep 64 KiB of memory.
    bip::shared_memory_object::remove(name.c_str());
    boost::filesystem::remove(path);
}
