/*
 * Checks changes to the stored list of remote users, one comma-separated NVRAM value, and whether
 * each change restarts the daemon. Restarts are counted as recorded runs of a made-up pidof, so no
 * real daemon is needed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/nvram_helpers.h"
#include "device/users/users.h"
#include "tests/device/recording_tools.h"

namespace {

using names = std::vector<std::string>;
using HVS::users::remote_users_string;

std::string stored() {
    std::string value;
    nvram_get_value(remote_users_string, value);
    return value;
}

class RemoteUsers : public testing::Test {
  protected:
    // This pidof prints no process number and exits 0. It has to be installed before the code
    // under test looks for the daemon.
    void SetUp() override { tools.tool("pidof", ""); }
    std::size_t restarts() const { return tools.runs_of("pidof").size(); }
    RecordingTools tools;
};

struct change_case {
    const char* what;
    std::string before;
    bool add;
    std::string name;
    std::string after;
};

class RemoteUserChange : public RemoteUsers, public testing::WithParamInterface<change_case> {};

TEST_P(RemoteUserChange, WritesTheListAndRestartsTheDaemon) {
    // Stored directly, not through add_remote_user, so the one restart expected below belongs to
    // the change under test.
    nvram_set_value(remote_users_string, GetParam().before);
    const bool done = GetParam().add ? HVS::users::add_remote_user(GetParam().name)
                                     : HVS::users::remove_remote_user(GetParam().name);
    EXPECT_TRUE(done);
    EXPECT_EQ(stored(), GetParam().after);
    EXPECT_EQ(restarts(), 1u);
}

// Adding does not look for duplicates, so "bob" becomes "bob,bob", while removing takes out every
// copy. Removing a name that is not there, as "Alice" from "alice", keeps the list but still
// succeeds and restarts.
INSTANTIATE_TEST_SUITE_P(
    Lists, RemoteUserChange,
    testing::Values(change_case{"add_to_empty", "", true, "bob", "bob"},
                    change_case{"add_after_alice", "alice", true, "bob", "alice,bob"},
                    change_case{"add_again", "bob", true, "bob", "bob,bob"},
                    change_case{"remove_every_copy", "alice,bob,alice", false, "alice", "bob"},
                    change_case{"remove_counts_case", "alice", false, "Alice", "alice"},
                    change_case{"remove_last", "alice", false, "alice", ""}),
    [](const auto& info) { return std::string(info.param.what); });

// The comma separates entries, so this one name would be read back as two users. It is refused
// before anything is stored or restarted.
TEST_F(RemoteUsers, RefusesANameThatWouldForgeEntries) {
    nvram_set_value(remote_users_string, "alice");
    EXPECT_FALSE(HVS::users::add_remote_user("bob,mallory"));
    EXPECT_EQ(stored(), "alice");
    EXPECT_EQ(restarts(), 0u);
}

TEST_F(RemoteUsers, ListSplitsAtCommasMergingAdjacentOnes) {
    // An empty value lists as one empty name, not as an empty list. A leading comma also leaves an
    // empty first name, though adjacent commas inside count as one.
    EXPECT_EQ(HVS::users::list_remote_users(), names{""});
    nvram_set_value(remote_users_string, "alice,,bob");
    EXPECT_EQ(HVS::users::list_remote_users(), (names{"alice", "bob"}));
    nvram_set_value(remote_users_string, ",alice");
    EXPECT_EQ(HVS::users::list_remote_users(), (names{"", "alice"}));
}

// Unlike the removal of a single name, clearing the whole list runs no pidof.
TEST_F(RemoteUsers, RemovingAllWritesNothingAndDoesNotRestart) {
    nvram_set_value(remote_users_string, "alice,bob");
    EXPECT_TRUE(HVS::users::remove_remote_users());
    EXPECT_EQ(stored(), "");
    EXPECT_EQ(restarts(), 0u);
}

TEST_F(RemoteUsers, KeepsEveryNameAddedFromManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t] {
            // An add extends the stored list, so two adds that overlap without a lock could lose a
            // name. t * 5 + i gives each call its own number, from u0 to u29.
            for (int i = 0; i < 5; ++i)
                HVS::users::add_remote_user("u" + std::to_string(t * 5 + i));
        });
    }
    for (auto& thread : threads) thread.join();
    auto listed = HVS::users::list_remote_users();
    std::sort(listed.begin(), listed.end());
    names expected;
    for (int i = 0; i < 30; ++i) expected.push_back("u" + std::to_string(i));
    // The threads finish in no fixed order, and text sorting puts "u10" before "u2", so both lists
    // are sorted the same way before they are compared.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

}  // namespace
