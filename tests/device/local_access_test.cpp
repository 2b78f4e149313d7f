#include "device/local_access.h"

#include <gtest/gtest.h>

#include "core/nvram_helpers.h"
#include "tests/device/tool_bench.h"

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

TEST(AllowedOrigin, IsStoredAndAnUnreadableUrlKeepsTheOldOne) {
    ToolBench bench;
    HVS::set_porvik_allow_origin();  // no fetch URL at all
    EXPECT_EQ(HVS::get_porvik_allowed_origin(), "");

    nvram_set_value("quorvane_fetch_url", "https://router.local:8443/app");
    HVS::set_porvik_allow_origin();
    EXPECT_EQ(HVS::get_porvik_allowed_origin(), "http://router.local:8443");

    nvram_set_value("quorvane_fetch_url", "https://elsewhere");
    HVS::set_porvik_allow_origin();
    EXPECT_EQ(HVS::get_porvik_allowed_origin(), "http://router.local:8443");
}

TEST(LocalAccess, IsOnOnlyForExactlyOne) {
    ToolBench bench;
    EXPECT_FALSE(HVS::use_porvik());
    const struct {
        const char* value;
        bool on;
    } rows[] = {{"1", true},    {"0", false},  {"", false},
                {"yes", false}, {" 1", false}, {"1 ", false}};
    for (const auto& row : rows) {
        nvram_set_value("quorvane_use_porvik", row.value);
        EXPECT_EQ(HVS::use_porvik(), row.on) << '"' << row.value << '"';
    }
}

// The start script notes each run, so the test sees how often it ran.
class RemoteRestart : public ::testing::Test {
  protected:
    void SetUp() override {
        bench.script("daemon/run_remote", "echo ran >> '" + (bench / "runs") + "'");
    }
    ToolBench bench;
};

TEST_F(RemoteRestart, RunsTheStartScriptOnceWhileTheDaemonRuns) {
    bench.prints("pidof", "4242\n");
    nvram_set_value("remote_path", bench / "daemon");
    HVS::restart_remote();
    EXPECT_EQ(bench.read("runs"), "ran\n");
}

TEST_F(RemoteRestart, RunsNothingWhenTheDaemonIsNotRunning) {
    bench.install("pidof", "[ \"$1\" = remote ] && exit 1; echo 99");
    nvram_set_value("remote_path", bench / "daemon");
    HVS::restart_remote();
    EXPECT_EQ(bench.read("runs"), "");
}

TEST_F(RemoteRestart, RunsNothingWithoutTheDaemonsFolder) {
    bench.prints("pidof", "4242\n");
    HVS::restart_remote();
    EXPECT_EQ(bench.read("runs"), "");
}

}  // namespace
