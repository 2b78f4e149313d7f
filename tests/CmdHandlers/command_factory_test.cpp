#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "CmdHandlers/fsCmd.h"
#include "CmdHandlers/pvlCmd.h"
#include "CmdHandlers/sysCmd.h"
#include "core/BaseCmd.h"
#include "tests/support/log_capture.h"
#include "tests/support/own_program.h"

namespace {

template <class Command>
bool makes(const std::string& family) {
    const std::unique_ptr<BaseCmd> command(BaseCmd::Create(family));
    return dynamic_cast<Command*>(command.get()) != nullptr;
}

TEST(CommandFactory, GivesEachFamilyItsOwnCommand) {
    EXPECT_TRUE(makes<pvlCmd>("pvl"));
    EXPECT_TRUE(makes<fsCmd>("fs"));
    EXPECT_TRUE(makes<sysCmd>("sys"));
}

// Runs in a process of its own, so that its records are the first the logger writes.
[[noreturn]] void create_unknown_families() {
    capture_log_records();
    bool right = true;
    for (const std::string family : {"PVL", "", "fs ", "system"}) {
        const LogRecords records;
        right = right && makes<pvlCmd>(family) &&
                records.count_exact("Unknown command: " + family) == 1;
    }
    std::_Exit(right ? 0 : 1);
}

TEST(CommandFactory, RunsAnyOtherFamilyAsPvlAndSaysSo) {
    SKIP_DEATH_TEST_UNDER_EMULATOR();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(create_unknown_families(), testing::ExitedWithCode(0), "");
}

}  // namespace
