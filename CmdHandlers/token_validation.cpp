#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <qvagent/Token.h>

#include <optional>
#include <vector>

#include "CmdHandlers/token_folder.h"
#include "CmdHandlers/token_names.h"
#include "CmdHandlers/token_store.h"
#include "core/Log.h"
#include "core/crypto_library.h"
#include "device/files/folder_names.h"

namespace {

constexpr std::uint64_t session_lifetime = 86400;
constexpr std::uint64_t replay_window = 5000;

std::string md5_hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    init_crypto_library();
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1) return "";
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0xf];
    }
    return hex;
}

// Takes the same time wherever the texts differ, so that timing tells nothing of the right hash.
bool same_hash(const std::string& expected, const std::string& given) {
    return !expected.empty() && expected.size() == given.size() &&
           CRYPTO_memcmp(expected.data(), given.data(), given.size()) == 0;
}

struct request {
    const std::string& hash;
    const std::string& timestamp_hex;
    const std::string& extra;
    std::uint64_t ts;
};

// A session proves a request only with its token and its list, and only with a timestamp that
// it has not accepted yet, also one above the name's after a rename that failed.
// Only the newer-timestamp path tells the lengths of the two hashes.
bool proves(Token& session, const request& r, bool tell_lengths) {
    if (!session.has_secret() || !session.get_token_vector() || session.check_if_present(r.ts)) {
        return false;
    }
    const std::string expected = session.generate_hash(r.timestamp_hex, r.extra);
    if (tell_lengths) {
        LOG(debug) << "Valid hash is:  " << expected.size();
        LOG(debug) << "Present hash is:  " << r.hash.size();
    }
    return same_hash(expected, r.hash);
}

std::optional<std::string> accept_newer(int folder, const boost::filesystem::path& entry,
                                        const request& r) {
    LOG(debug) << "generating hash...";
    Token session = open_session(folder, entry);
    if (!proves(session, r, true)) return std::nullopt;
    LOG(trace) << "Before adding timestamp to list";
    session.add_timestamp_to_list(r.ts);
    LOG(trace) << "Before set_new_timestamp";
    session.set_new_timestamp(r.ts);
    LOG(trace) << "Before clean_timestamps_vector";
    session.clean_timestamps_vector();
    LOG(trace) << "After clean_timestamps_vector";
    return session.get_user();
}

std::optional<std::string> accept_older(int folder, const boost::filesystem::path& entry,
                                        std::uint64_t last, const request& r) {
    LOG(debug) << "timestamps are bad..." << last << " - " << r.ts;
    if (last - r.ts >= replay_window) return std::nullopt;
    Token session = open_session(folder, entry);
    if (!proves(session, r, false)) return std::nullopt;
    session.add_timestamp_to_list(r.ts);
    return session.get_user();
}

// `entry` is the token file's path, reached by its name in the open token folder `folder`.
std::optional<std::string> try_entry(int folder, const boost::filesystem::path& entry,
                                     std::uint64_t now, const request& r) {
    const std::uint64_t created = get_creating_timestamp(entry);
    if (now - created > session_lifetime) {
        LOG(debug) << "token is expired. Current time is " << now << " token is " << created;
        remove_session(folder, entry);
        return std::nullopt;
    }
    const std::uint64_t last = get_last_timestamp(entry);
    return last < r.ts ? accept_newer(folder, entry, r) : accept_older(folder, entry, last, r);
}

}  // namespace

std::string Token::generate_hash(const std::string& timestamp_hex, const std::string& extra) const {
    LOG(debug) << "token string: " << extra << timestamp_hex;
    return md5_hex(secret + extra + timestamp_hex);
}

std::string Token::ValidateToken(const std::string& hash, const std::string& timestamp_hex,
                                 const std::string& extra) {
    const request r{hash, timestamp_hex, extra, hex2timestamp(timestamp_hex)};
    const auto lock = token_folder_lock::acquire();
    if (!lock) return "";
    const std::uint64_t now = get_local_timestamp();
    try {
        std::vector<std::string> names;
        const std::error_code listing = HVS::list_names(lock->folder(), names);
        for (const std::string& name : names) {
            // One broken session (its segment gone, its file unreadable) must not lock out the
            // users of the others: it is passed over.
            try {
                if (auto user = try_entry(lock->folder(), token_folder() / name, now, r))
                    return *user;
            } catch (const std::exception& failure) {
                LOG(debug) << "exception: " << failure.what();
            }
        }
        if (listing) LOG(error) << "Cannot list the token folder: " << listing.message();
    } catch (const std::exception& failure) {
        LOG(debug) << "exception: " << failure.what();
    }
    return "";
}
