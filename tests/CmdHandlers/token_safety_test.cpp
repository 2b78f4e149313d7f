// What a token store must survive: broken sessions, replays, races and folders it cannot trust.

#include <fcntl.h>
#include <qvagent/Token.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>

#include "CmdHandlers/token_names.h"
#include "tests/CmdHandlers/token_sessions.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/log_capture.h"

namespace {

using TokenStore = TokenSessions;
namespace fs = boost::filesystem;

TEST_F(TokenStore, SessionWithoutSegmentLocksNoOneOut) {
    const auto now = get_local_timestamp();
    const auto broken_before = plant(now, "lost", "carol", false);
    const auto good = plant(now, "tok", "alice");
    const auto broken_after = plant(now, "lost", "carol", false);
    EXPECT_EQ(Token::ValidateToken(sign("tok", "", "7"), "7", ""), "alice");
    EXPECT_EQ(Token::ValidateToken(sign("lost", "", "8"), "8", ""), "");
    // They could never prove a request, and their files hold the token in plain text.
    EXPECT_FALSE(fs::exists(broken_before));
    EXPECT_FALSE(fs::exists(broken_after));
}

TEST_F(TokenStore, ExpiredSessionWithoutSegmentIsRemoved) {
    const auto broken = plant(get_local_timestamp() - 90000, "lost", "carol", false);
    const std::string name = broken.filename().string();
    const LogRecords records;
    EXPECT_EQ(Token::ValidateToken(sign("lost", "", "8"), "8", ""), "");
    EXPECT_FALSE(fs::exists(broken));
    EXPECT_EQ(
        records.count_exact("Removed the unfinished session " + name.substr(0, name.rfind('_'))), 1)
        << records.text();
}

TEST_F(TokenStore, FailedCreationLeavesNoFile) {
    // The file of a few bytes fits under the limit, the segment of 64 KiB does not.
    EXPECT_TRUE(run_with_file_size_limit(4096, [] { return !Token::CreateToken("alice", "s"); }));
    EXPECT_TRUE(entries().empty());
}

TEST_F(TokenStore, RefusesUnfitTokensAndUsers) {
    const struct {
        const char* user;
        const char* token;
    } rows[] = {{"", "tok"},        {"alice", ""},      {"al\nice", "tok"},
                {"alice", "to\nk"}, {"alice\r", "tok"}, {"alice", "tok\n"}};
    for (const auto& row : rows) {
        EXPECT_FALSE(Token::CreateToken(row.user, row.token)) << row.user << "/" << row.token;
    }
    EXPECT_TRUE(entries().empty());
}

TEST_F(TokenStore, AcceptsTimestampZeroOnceAlsoAfterNewerOnes) {
    ASSERT_TRUE(Token::CreateToken("alice", "tok"));
    EXPECT_EQ(Token::ValidateToken(sign("tok", "", ""), "", ""), "alice");
    EXPECT_EQ(Token::ValidateToken(sign("tok", "", "1a"), "1a", ""), "alice");
    EXPECT_EQ(Token::ValidateToken(sign("tok", "", ""), "", ""), "");
    EXPECT_EQ(Token::ValidateToken(sign("tok", "", "0"), "0", ""), "");
}

TEST_F(TokenStore, AcceptsATimestampOnceAlsoWhenTheRenameFails) {
    const auto file = plant(get_local_timestamp(), "tok", "alice");
    const std::string name = file.filename().string();
    // A folder with content at the new name makes the rename fail.
    const auto blocker = folder() / (name.substr(0, name.rfind('_')) + "_1a");
    fs::create_directories(blocker / "inside");
    const LogRecords records;
    EXPECT_EQ(Token::ValidateToken(sign("tok", "", "1a"), "1a", ""), "alice");
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(Token::ValidateToken(sign("tok", "", "1a"), "1a", ""), "");
    // The rename replaces nothing, and its record names both names.
    EXPECT_EQ(records.count_exact("Cannot move token file " + name + " to " +
                                  blocker.filename().string() + ": " +
                                  std::make_error_code(std::errc::file_exists).message()),
              1)
        << records.text();
    EXPECT_TRUE(fs::exists(blocker / "inside"));
    fs::remove_all(blocker);
}

TEST_F(TokenStore, KeepsTheNameOfASessionWhoseTimestampIsUnchanged) {
    const auto file = plant(get_local_timestamp(), "tok", "alice", true, "1a");
    const LogRecords records;
    Token session(file);
    ASSERT_EQ(session.get_secret(), "tok");
    session.set_new_timestamp(0x1a);
    EXPECT_EQ(session.get_file(), file);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(records.contains("Cannot move token file")) << records.text();
    const std::string name = file.filename().string();
    const auto moved = folder() / (name.substr(0, name.rfind('_')) + "_1b");
    session.set_new_timestamp(0x1b);
    EXPECT_EQ(session.get_file(), moved);
    EXPECT_TRUE(fs::exists(moved));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(TokenStore, UnreadableTokenFileProvesNothing) {
    const auto now = std::to_string(get_local_timestamp());
    fs::create_directory(folder());
    fs::permissions(folder(), fs::owner_all);
    const auto dangling = folder() / ("t1_" + now + "_0");
    fs::create_symlink(root / "nowhere", dangling);
    const auto directory = folder() / ("t2_" + now + "_0");
    fs::create_directory(directory);
    // Without a token the hash covers the further text and the timestamp alone.
    EXPECT_EQ(Token::ValidateToken(sign("", "x", "1a"), "1a", "x"), "");
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_TRUE(fs::is_directory(directory));
}

TEST_F(TokenStore, OfRacingProcessesWithOneRequestExactlyOneGetsTheUser) {
    ASSERT_TRUE(Token::CreateToken("alice", "tok"));
    const std::string hash = sign("tok", "GET/", "64");
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 12; ++i) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(start[1]);
            char go;
            if (read(start[0], &go, 1) != 0) _exit(3);
            _exit(Token::ValidateToken(hash, "64", "GET/") == "alice" ? 0 : 1);
        }
        children.push_back(child);
    }
    close(start[0]);
    close(start[1]);  // every child starts at once
    int winners = 0;
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 3);
        winners += WEXITSTATUS(status) == 0;
    }
    EXPECT_EQ(winners, 1);
}

TEST_F(TokenStore, LockOfAKilledHolderIsReleased) {
    ASSERT_TRUE(Token::CreateToken("alice", "tok"));
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Holds the folder's lock as a validation does, then is killed while holding it.
        const int fd = open(folder().c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Token::ValidateToken(sign("tok", "", "5"), "5", ""), "alice");
}

class UntrustedFolder : public TokenSessions {
  protected:
    void expect_unused() {
        EXPECT_FALSE(Token::CreateToken("alice", "tok"));
        EXPECT_EQ(Token::ValidateToken(sign("planted", "", "5"), "5", ""), "");
    }
};

TEST_F(UntrustedFolder, ThatOthersMayWriteIsNotUsed) {
    const auto planted = plant(get_local_timestamp(), "planted", "alice");
    fs::permissions(folder(), fs::owner_all | fs::others_write | fs::others_exe);
    expect_unused();
    EXPECT_THROW(Token::RemoveToken(planted), fs::filesystem_error);
    EXPECT_EQ(entries().size(), 1u);
    EXPECT_TRUE(segment_exists(planted));
}

TEST_F(UntrustedFolder, ThatBelongsToAnotherUserIsNotUsed) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give the folder to another user";
    plant(get_local_timestamp(), "planted", "alice");
    ASSERT_EQ(chown(folder().c_str(), geteuid() + 1, static_cast<gid_t>(-1)), 0);
    expect_unused();
    EXPECT_EQ(entries().size(), 1u);
}

TEST_F(UntrustedFolder, ThatIsALinkIsNotUsed) {
    plant(get_local_timestamp(), "planted", "alice");
    fs::rename(folder(), root / "elsewhere");
    fs::create_symlink(root / "elsewhere", folder());
    const LogRecords records;
    expect_unused();
    EXPECT_EQ(
        records.count_exact("Token folder refused: it is a link \"" + folder().string() + "\""), 2)
        << records.text();
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "elsewhere"), {}), 1);
    fs::remove(folder());
    fs::rename(root / "elsewhere", folder());
}

}  // namespace
