#include "CmdHandlers/token_creation.h"

#include <qvagent/Token.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

#include "CmdHandlers/timestamp_list.h"
#include "CmdHandlers/token_folder.h"
#include "CmdHandlers/token_names.h"
#include "core/Log.h"
#include "device/files/new_file.h"
#include "device/files/rename_no_replace.h"

namespace bip = boost::interprocess;

namespace {

// Either would end its line early: the file's second line would no longer be the user.
bool fits_a_line(const std::string& text) {
    return !text.empty() && text.find_first_of("\r\n") == std::string::npos;
}

bool write_all(HVS::unique_fd& fd, const std::string& text) {
    std::string::size_type done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd.get(), text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::string::size_type>(written);
    }
    return fd.close() == 0;
}

// A session without its list could never be validated: a failed creation takes its file away.
void remove_unfinished(int folder, const std::string& name) {
    if (const std::error_code failure = HVS::remove_new_file(folder, name))
        LOG(error) << "Cannot remove the token file of a failed session: " << failure.message();
}

// A segment is opened by its name, so it is named into place by its file's name in the system's
// shared-memory folder.
std::error_code name_segment(const std::string& from, const std::string& to) {
    const HVS::unique_fd folder = open_segment_folder();
    if (!folder.valid()) return {errno, std::generic_category()};
    return HVS::rename_file_into_place_at(HVS::place_in{folder.get(), from.c_str()},
                                          HVS::place_in{folder.get(), to.c_str()});
}

unsigned draw_prefix() {
    static thread_local std::mt19937 draw{std::random_device{}()};
    return draw() % 1000000;
}

// Made under its temporary name and renamed into place once whole, so that a creator killed on
// the way leaves nothing that a check would open.
bool create_timestamp_list(const std::string& name) {
    const std::string unfinished = unfinished_segment_name(name);
    try {
        bip::shared_memory_object::remove(unfinished.c_str());
        bip::permissions mode(0644);
        bip::managed_shared_memory memory(bip::create_only, unfinished.c_str(), token_segment_size,
                                          nullptr, mode);
        memory.construct<timestamp_list>(timestamp_list_name)(memory.get_segment_manager())
            ->reserve(timestamp_list_room);
        if (const std::error_code failure = name_segment(unfinished, name))
            throw std::system_error(failure, "cannot rename it into place");
        LOG(debug) << "created vector for tokens with name " << name;
        return true;
    } catch (const std::exception& failure) {
        LOG(error) << "Error creating vector for tokens in shared memory with name " << name << ": "
                   << failure.what();
        bip::shared_memory_object::remove(unfinished.c_str());
        return false;
    }
}

}  // namespace

std::optional<boost::filesystem::path> create_session(const std::string& user,
                                                      const std::string& token) {
    if (!fits_a_line(user) || !fits_a_line(token)) {
        LOG(error) << "Cannot create token: empty token or user, or one holding a line break";
        return std::nullopt;
    }
    create_token_folder();
    const auto lock = token_folder_lock::acquire();
    if (!lock) return std::nullopt;

    const std::string segment =
        std::to_string(draw_prefix()) + "_" + std::to_string(get_local_timestamp());
    const std::string name = segment + "_0";
    const auto path = token_folder() / name;
    LOG(debug) << "filename for token is " << path;
    std::error_code failure;
    HVS::new_file made =
        HVS::create_file_in_opened_folder(lock->folder(), name, false, 0600, failure);
    if (!made.fd.valid()) {
        LOG(error) << "Cannot open file for token";
        return std::nullopt;
    }
    if (!write_all(made.fd, token + "\n" + user + "\n")) {
        LOG(error) << "Cannot write file for token";
        remove_unfinished(lock->folder(), name);
        return std::nullopt;
    }
    LOG(debug) << "Trying ot create vector for tokens..." << segment;
    if (!create_timestamp_list(segment)) {
        remove_unfinished(lock->folder(), name);
        return std::nullopt;
    }
    return path;
}

bool Token::CreateToken(const std::string& user, const std::string& token) {
    return create_session(user, token).has_value();
}
