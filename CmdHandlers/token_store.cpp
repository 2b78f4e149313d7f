#include <qvagent/Token.h>

#include <algorithm>
#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <exception>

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

timestamp_list* Token::get_token_vector() {
    if (!segment) return nullptr;
    try {
        return segment->memory.find<timestamp_list>(timestamp_list_name).first;
    } catch (const std::exception&) {
        LOG(error) << "cannot load token vector with name " << segment_name();
        return nullptr;
    }
}

void Token::add_timestamp_to_list(std::uint64_t ts) {
    if (auto* list = get_token_vector()) list->push_back(ts);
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
        memory.destroy<timestamp_list>(timestamp_list_name);
        LOG(debug) << "successfully deleted token vector";
    } catch (const std::exception&) {
        LOG(error) << "Error while deleting token vector with name " << name;
    }
    // The segment goes too: left behind, every ended session would keep 64 KiB of memory.
    bip::shared_memory_object::remove(name.c_str());
    boost::filesystem::remove(path);
}
