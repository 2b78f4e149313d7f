#include "device/users/local_access.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "tests/support/scratch_router.h"

namespace {

TEST(AllowedOrigin, IsHttpAndTheHostPartOfTheFetchUrl) {
    const struct {
        const char* url;
        const char* origin;  // null: cannot be parsed
    } rows[] = {
        {"http://router.local:8080/fetch/it", "http://router.local:8080"},
        {"https://secure.example/path", "http://secure.example"},
        {"http://user@host:1/?q", "http://user@host:1"},
        {"http:///path", "http://"},
        {"http://router.local", nullptr},
        {"router.local/fetch", nullptr},
        {"", nullptr},
    };
    for (const auto& row : rows) {
        const auto origin = HVS::allowed_origin(row.url);
        if (row.origin == nullptr) {
            EXPECT_FALSE(origin) << row.url;
        } else {
            EXPECT_EQ(origin.value_or("(none)"), row.origin) << row.url;
        }
    }
}

using LocalAccess = ScratchRouterTest;

TEST_F(LocalAccess, StoresTheOriginAndKeepsItWhenTheUrlCannotBeRead) {
    EXPECT_EQ(HVS::get_porvik_allowed_origin(), "");
    HVS::set_porvik_allow_origin();
    EXPECT_EQ(HVS::get_porvik_allowed_origin(), "http://192.0.2.10:8080");
    EXPECT_EQ(router.nvram("quorvane_allow_origin"), "http://192.0.2.10:8080");

    router.set_nvram("quorvane_fetch_url", "https://elsewhere");
    HVS::set_porvik_allow_origin();
    EXPECT_EQ(HVS::get_porvik_allowed_origin(), "http://192.0.2.10:8080");
}

TEST_F(LocalAccess, IsOnOnlyForExactlyOne) {
    EXPECT_FALSE(HVS::use_porvik());  // the router starts with "0"
    const struct {
        const char* value;
        bool on;
    } rows[] = {{"1", true}, {"", false}, {"yes", false}, {" 1", false}, {"1 ", false}};
    for (const auto& row : rows) {
        router.set_nvram("quorvane_use_porvik", row.value);
        EXPECT_EQ(HVS::use_porvik(), row.on) << '"' << row.value << '"';
    }
    ASSERT_EQ(std::remove(router.path("nvram.db").c_str()), 0);
    EXPECT_FALSE(HVS::use_porvik());
}

using RemoteRestart = ScratchRouterTest;

TEST_F(RemoteRestart, RunsTheStartScriptOnceWhileTheDaemonRuns) {
    router.add_process("remote", getpid());
    HVS::restart_remote();
    EXPECT_EQ(router.state("run_remote.log"), "restarted\n");
}

TEST_F(RemoteRestart, RunsNothingWhenTheDaemonIsNotRunning) {
    HVS::restart_remote();
    EXPECT_EQ(router.state("run_remote.log"), "");
}

TEST_F(RemoteRestart, RunsNothingWithoutTheDaemonsFolder) {
    router.add_process("remote", getpid());
    ASSERT_EQ(std::remove(router.path("nvram.db").c_str()), 0);
    HVS::restart_remote();
    EXPECT_EQ(router.state("run_remote.log"), "");
}

}  // namespace
