// The stand-in host's one-shot words, run as a child process against a scratch router.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_process.h"
#include "tests/support/scratch_router.h"

namespace {

struct WordCase {
    const char* name;
    std::vector<std::string> args;
    int exit;
    std::string out;  // a part of standard output
    std::string err;  // a part of standard error
};

void PrintTo(const WordCase& c, std::ostream* out) { *out << c.name; }

class Words : public ScratchRouterTest, public ::testing::WithParamInterface<WordCase> {};

const std::string document = R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device">)"
                             R"(<xs:transaction id="t1"><xs:get id="c1" resource-id="SystemInfo" )"
                             R"(resource-type="SystemInfo"/></xs:transaction></r>)";

TEST_P(Words, AnswerOnStandardOutputAndRefuseWithALineOnStandardError) {
    router.set_nvram("quorvane_allow_origin", "http://192.0.2.10:8080");
    const WordCase& c = GetParam();
    const HostRun run = run_host(c.args);
    EXPECT_EQ(exit_code(run.status), c.exit) << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    if (c.err.empty()) {
        EXPECT_EQ(run.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Host, Words,
    ::testing::Values(
        WordCase{"LocalPvl", {"local", "pvl", "0", document}, 0, "<Model>QV-R100</Model>", ""},
        WordCase{"LocalPvlWithoutDocument",
                 {"local", "pvl", "0"},
                 1,
                 "failed extracting PVL param from request\n",
                 "qvagentd: the pvl request failed with code 1\n"},
        WordCase{"Discovery", {"discovery"}, 0, R"({ "hostname":"Home Router", )", ""},
        WordCase{"Description", {"description"}, 0, "<friendlyName>Home Router</friendlyName>", ""},
        WordCase{"Origin", {"origin"}, 0, "http://192.0.2.10:8080\n", ""},
        WordCase{"Version", {"--version"}, 0, "qvagentd version 1.1.7\n", ""},
        WordCase{"Help", {"--help"}, 0, "serve [--daemon]", ""},
        WordCase{"NoWord", {}, 2, "", "qvagentd: a word is missing"},
        WordCase{"UnknownWord", {"sevre"}, 2, "", "qvagentd: unknown word sevre"},
        WordCase{"ServeWithAnArgument", {"serve", "now"}, 2, "", "qvagentd: serve [--daemon]: "},
        WordCase{"LocalWithoutFamily", {"local"}, 2, "", "qvagentd: local FAMILY PARAM...: "},
        WordCase{"ValidateWithTwoArguments",
                 {"validate", "h", "1a"},
                 2,
                 "",
                 "qvagentd: validate HASH TIMESTAMP EXTRA: "},
        WordCase{"FactWithAnArgument", {"origin", "x"}, 2, "", "takes no arguments"}),
    [](const auto& info) { return std::string(info.param.name); });

using StartServer = ScratchRouterTest;

TEST_F(StartServer, RunsTheServerScript) {
    const HostRun run = run_host({"start-server"});
    EXPECT_EQ(exit_code(run.status), 0) << run.err;
    EXPECT_EQ(router.state("run_server.log"), "started\n");
}

}  // namespace
