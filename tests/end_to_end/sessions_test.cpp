// Local sessions through the stand-in host: opened by a local "sys" request whose auth info
// comes from the environment, then proving local requests through "validate".

#include <gtest/gtest.h>
#include <qvagent/Token.h>

#include <boost/filesystem.hpp>
#include <string>

#include "host_process.h"
#include "tests/support/scratch_router.h"
#include "tests/support/session_hash.h"

namespace {

class LocalSession : public ScratchRouterTest {
  protected:
    // The sessions' segments live in the system's shared memory, outside the scratch folder.
    ~LocalSession() override {
        const boost::filesystem::path folder = router.path("tmp/quorvane_porvik_tokens");
        if (!boost::filesystem::is_directory(folder)) return;
        for (const auto& entry : boost::filesystem::directory_iterator(folder)) {
            Token::RemoveToken(entry.path());
        }
    }
};

TEST_F(LocalSession, IsOpenedWithTheAuthInfoOfTheEnvironmentAndProvesARequestOnce) {
    const std::vector<std::string> open{"local", "sys", "initlocalsession", "bob", "tok1"};
    const HostRun refused = run_host(open);
    EXPECT_EQ(exit_code(refused.status), 1);
    EXPECT_EQ(refused.out, "Cannot authentificate user! No auth credentials.\n");
    EXPECT_EQ(refused.err, "qvagentd: the sys request failed with code 1\n");

    const HostRun opened = run_host(open, "", {{"QVAGENT_AUTH", "alice:password"}});
    EXPECT_EQ(exit_code(opened.status), 0) << opened.err;
    EXPECT_EQ(opened.out, "success\n");

    const std::vector<std::string> validate{"validate", sign("tok1", "/shares", "1a"), "1a",
                                            "/shares"};
    const HostRun proven = run_host(validate);
    EXPECT_EQ(exit_code(proven.status), 0) << proven.err;
    EXPECT_EQ(proven.out, "bob\n");
    const HostRun replayed = run_host(validate);
    EXPECT_EQ(exit_code(replayed.status), 1);
    EXPECT_EQ(replayed.out, "");
    EXPECT_EQ(replayed.err, "qvagentd: no local session proves this request\n");
}

}  // namespace
