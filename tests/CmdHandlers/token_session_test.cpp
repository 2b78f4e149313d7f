// Sessions made and checked through the token store, against a token folder of the test's own.

#include <qvagent/Token.h>
#include <sys/stat.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>
#include <sstream>

#include "CmdHandlers/timestamp_list.h"
#include "CmdHandlers/token_names.h"
#include "tests/CmdHandlers/token_sessions.h"
#include "tests/support/log_capture.h"

namespace {

using Sessions = TokenSessions;

std::string contents(const boost::filesystem::path& path) {
    boost::filesystem::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Uses lstat, so a symbolic link would show its own mode and not its target's. The mask drops the
// file type, which makes a comparison with 0600 exact. A failed lstat gives 0.
mode_t mode_of(const boost::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST_F(Sessions, CreatedSessionHoldsTokenAndUserForItsOwnerOnly) {
    const LogRecords records;
    // The arguments are the user and then the token; the file checked below holds them the other
    // way round.
    ASSERT_TRUE(Token::CreateToken("alice", "s3cret"));
    ASSERT_EQ(entries().size(), 1u);
    const auto file = folder() / entries().front();
    // The segment has the file's name without its last field: "p_1700000000_0" gives
    // "p_1700000000".
    const std::string segment = entries().front().substr(0, entries().front().rfind('_'));
    EXPECT_TRUE(records.in_order({"Trying ot create vector for tokens..." + segment,
                                  "created vector for tokens with name " + segment}))
        << records.text();
    EXPECT_EQ(records.text().find("s3cret"), std::string::npos);
    EXPECT_EQ(contents(file), "s3cret\nalice\n");
    EXPECT_EQ(mode_of(folder()), 0700u);
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(get_last_timestamp(file), 0u);
    EXPECT_LE(get_local_timestamp() - get_creating_timestamp(file), 2u);
    EXPECT_TRUE(segment_exists(file));
}

// A session made now has room for its whole list from the start, so that no check ever grows it
// (growing takes the segment's allocation lock); once the room is full, an append is refused.
TEST_F(Sessions, KeepTheirListInTheRoomMadeAtTheStartAndRefuseAnAppendBeyondIt) {
    ASSERT_TRUE(Token::CreateToken("alice", "s3cret"));
    Token session(folder() / entries().front());
    const timestamp_list* list = session.get_token_vector();
    ASSERT_NE(list, nullptr);
    const std::size_t room = list->capacity();
    EXPECT_GE(room, timestamp_list_room);
    // Distinct values fill the list to exactly timestamp_list_room entries; an unchanged capacity
    // afterwards shows that no append reallocated it.
    for (std::uint64_t ts = 1; ts <= timestamp_list_room; ++ts) session.add_timestamp_to_list(ts);
    EXPECT_EQ(list->capacity(), room);
    // 0 is not among the values added, so it is the lack of room that refuses it. The two lines
    // after show that the refused append left the list as it was.
    EXPECT_THROW(session.add_timestamp_to_list(0), boost::interprocess::bad_alloc);
    EXPECT_EQ(list->size(), timestamp_list_room);
    EXPECT_TRUE(session.check_if_present(timestamp_list_room));
}

TEST_F(Sessions, AcceptsEachRequestOnceAndMovesTheSessionForward) {
    ASSERT_TRUE(Token::CreateToken("alice", "s3cret"));
    EXPECT_EQ(Token::ValidateToken(sign("s3cret", "GET/x", "1a"), "1a", "GET/x"), "alice");
    ASSERT_EQ(entries().size(), 1u);
    // Accepting a request renames the token file, as the last timestamp is a field of its name:
    // here 0 becomes 0x1a, which is 26. The bare name is enough to read it.
    EXPECT_EQ(get_last_timestamp(entries().front()), 0x1au);
    EXPECT_EQ(Token::ValidateToken(sign("s3cret", "GET/x", "1a"), "1a", "GET/x"), "");
}

TEST_F(Sessions, AcceptsAnOlderTimestampWithinTheWindowOnce) {
    plant(get_local_timestamp(), "tok", "bob", true, "2710");  // last 10000
    const std::string older = timestamp2hex(10000 - 100);
    EXPECT_EQ(Token::ValidateToken(sign("tok", "", older), older, ""), "bob");
    // An older timestamp is noted as used but does not move the session's last one back from
    // 10000.
    EXPECT_EQ(get_last_timestamp(entries().front()), 10000u);
    EXPECT_EQ(Token::ValidateToken(sign("tok", "", older), older, ""), "");

    // This timestamp lies exactly 5000 below the last one and is already outside: the window
    // excludes its lower end.
    const std::string edge = timestamp2hex(10000 - 5000);
    EXPECT_EQ(Token::ValidateToken(sign("tok", "", edge), edge, ""), "");
}

// The messages of the records, from the first that is `first` on.
std::vector<std::string> messages_from(const LogRecords& records, const std::string& first) {
    const auto all = records.messages();
    // When no record equals `first`, find gives the end and the result is empty, so a comparison
    // with expected messages fails.
    return {std::find(all.begin(), all.end(), first), all.end()};
}

TEST_F(Sessions, RecordTheStepsOfEachPathWithoutTokenOrHash) {
    plant(get_local_timestamp(), "s3cret", "bob", true, "2710");  // last 10000
    // The rows share one session and depend on their order: the first moves its last timestamp
    // from 10000 to 10100, which the second then meets as "10100 - 9900".
    const struct {
        std::string timestamp_hex;
        std::vector<std::string> messages;
    } rows[] = {
        {"2774",  // 10100: newer than the last
         {"generating hash...", "Timestamp is not present", "token string: GET/x2774",
          "Valid hash is:  32", "Present hash is:  32", "Before adding timestamp to list",
          "Before set_new_timestamp", "Before clean_timestamps_vector",
          "After clean_timestamps_vector"}},
        {"26ac",  // 9900: within the window below it
         {"timestamps are bad...10100 - 9900", "timestamp 10100 is still in vector...",
          "Timestamp is not present", "token string: GET/x26ac"}},
    };
    for (const auto& row : rows) {
        const LogRecords records;
        const std::string hash = sign("s3cret", "GET/x", row.timestamp_hex);
        EXPECT_EQ(Token::ValidateToken(hash, row.timestamp_hex, "GET/x"), "bob");
        EXPECT_EQ(messages_from(records, row.messages.front()), row.messages) << records.text();
        EXPECT_EQ(records.text().find("s3cret"), std::string::npos);
        EXPECT_EQ(records.text().find(hash), std::string::npos);
    }
}

TEST_F(Sessions, RefusesWrongHashes) {
    ASSERT_TRUE(Token::CreateToken("alice", "s3cret"));
    std::string upper = sign("s3cret", "", "1a");
    for (auto& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // Each row is wrong in its own way: letter case, token, signed text ("01a" is the same number
    // as "1a" but other text), no hash, and one character short of 32.
    const std::string rows[] = {upper, sign("other", "", "1a"), sign("s3cret", "", "01a"), "",
                                sign("s3cret", "", "1a").substr(0, 31)};
    for (const auto& hash : rows) EXPECT_EQ(Token::ValidateToken(hash, "1a", ""), "") << hash;
    // Refused hashes must not use up the timestamp: 1a is still accepted with the right hash.
    EXPECT_EQ(Token::ValidateToken(sign("s3cret", "", "1a"), "1a", ""), "alice");
}

TEST_F(Sessions, ExpireOneDayAfterCreationAndAreThenRemoved) {
    // A minute either side of the day, so that a slow machine cannot carry "young" past it.
    const auto now = get_local_timestamp();
    const auto young = plant(now - 86400 + 60, "young", "alice");
    const auto old = plant(now - 86400 - 60, "old", "bob");
    EXPECT_EQ(Token::ValidateToken(sign("old", "", "5"), "5", ""), "");
    EXPECT_FALSE(boost::filesystem::exists(old));
    EXPECT_FALSE(segment_exists(old));
    EXPECT_EQ(Token::ValidateToken(sign("young", "", "5"), "5", ""), "alice");
}

TEST_F(Sessions, TwoSessionsOfOneTokenBothProveRequests) {
    ASSERT_TRUE(Token::CreateToken("alice", "same"));
    ASSERT_TRUE(Token::CreateToken("alice", "same"));
    EXPECT_EQ(entries().size(), 2u);
    // Each session keeps its own list of used timestamps. The first call uses 1 in one session,
    // the second finds it free in the other, and the third finds it used in both.
    EXPECT_EQ(Token::ValidateToken(sign("same", "", "1"), "1", ""), "alice");
    EXPECT_EQ(Token::ValidateToken(sign("same", "", "1"), "1", ""), "alice");
    EXPECT_EQ(Token::ValidateToken(sign("same", "", "1"), "1", ""), "");
}

TEST_F(Sessions, MissingFolderProvesNothing) {
    // The fixture makes the parent folder but not the token folder, so there is nothing to read
    // here; that must give an empty user, not an exception.
    EXPECT_EQ(Token::ValidateToken(sign("s3cret", "", "1"), "1", ""), "");
}

}  // namespace
