#pragma once
// Local sessions: the tokens that the cloud hands over for a user, and the check of each local
// request against them.
//
// A session is a token file "prefix_created_last" in the token folder (the token on line 1, its
// user on line 2) and a shared-memory segment "prefix_created" holding the client timestamps that
// the session has accepted. A request proves itself by the MD5 of the token, a further text and
// its timestamp text; each timestamp is accepted at most once per session, and a session expires
// one day after its creation.
//
// Threads and processes: any number may create sessions and validate requests at once. Every
// validation, creation and removal holds an exclusive lock on the token folder while it works, so
// the operations on one session never interleave; the kernel drops the lock of a holder that
// dies. A session whose segment was left locked by a process that died is passed over by every
// check.
// The folder must be a real folder of the agent's own user that nobody else may write; any other
// folder is refused.

#include <qvagent/export.h>

#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <memory>
#include <string>

struct token_segment;
struct timestamp_list;
struct token_place;

class Token {
  public:
    /// The user whose session proves the request (`hash` = lower-case hex MD5 of token + `extra`
    /// + `timestamp_hex`), or "". Removes the expired sessions that it meets. Never throws.
    QVAGENT_API static std::string ValidateToken(const std::string& hash,
                                                 const std::string& timestamp_hex,
                                                 const std::string& extra);

    /// Opens a session of `user` for `token`: true when its file and segment exist. False, with
    /// nothing left behind, for an empty token or user, one holding a line break, a refused
    /// token folder or a file or segment that cannot be made. Throws a filesystem error when the
    /// folder is missing and cannot be created.
    static bool CreateToken(const std::string& user, const std::string& token);

    /// Removes the session of the token file `path`: its list, its segment and its file. A
    /// file that cannot be read or whose segment is gone or locked is still removed. A file that
    /// cannot be removed throws a filesystem error, and so does a folder of the file that the
    /// token folder's checks refuse (a link, another user's, one others may write), which is
    /// left as it is, segment and all. Call it holding the token folder's lock.
    static void RemoveToken(const boost::filesystem::path& path);

    /// Reads the token file and opens its segment. A file that cannot be read, or one in a folder
    /// that the token folder's checks refuse, leaves `secret` and `user` empty and no segment,
    /// after an error record; a missing segment throws
    /// boost::interprocess::interprocess_exception.
    explicit Token(const boost::filesystem::path& path);
    ~Token();
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

    std::string get_secret() const { return secret; }
    const std::string& get_user() const { return user; }
    /// Whether the file gave a token: a session without one proves nothing.
    bool has_secret() const { return !secret.empty(); }
    const boost::filesystem::path& get_file() const { return file; }

    /// Renames the file to end in `ts`; on failure logs and keeps the old name and timestamp.
    void set_new_timestamp(std::uint64_t ts);
    /// The accepted timestamps inside the segment; null without segment or list, or when the
    /// segment's lock is taken (by a process that died holding it, as every use holds the
    /// folder's lock): it is not waited for.
    timestamp_list* get_token_vector();
    /// Appends `ts`; throws boost::interprocess::bad_alloc when the list's room is full.
    void add_timestamp_to_list(std::uint64_t ts);
    bool check_if_present(std::uint64_t ts);
    /// Drops the entries that `delete_timestamp` names, keeping the order of the rest.
    void clean_timestamps_vector();
    /// True for an entry more than 5000 below the last timestamp: the window refuses it anyway.
    bool delete_timestamp(std::uint64_t entry) const;

    /// The request hash that this session's token gives for the two texts.
    std::string generate_hash(const std::string& timestamp_hex, const std::string& extra) const;

  private:
    friend Token open_session(int folder, const boost::filesystem::path& path);
    Token(const boost::filesystem::path& path, std::unique_ptr<token_place> place);
    std::string segment_name() const;

    std::uint64_t last_timestamp;
    std::uint64_t creating_timestamp;
    std::string secret;
    std::string user;
    std::string prefix;
    boost::filesystem::path file;
    std::unique_ptr<token_place> place;  // the open folder where `file` is reached by its name
    std::unique_ptr<token_segment> segment;
};
