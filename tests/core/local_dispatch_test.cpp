/*
 * Runs local requests through LocalHandler and checks the returned text, the family the command
 * ran for, the log records and that no command object stays alive. run_local puts the scenario's
 * name into a transaction as its request parameter, and the test commands act on it. The null
 * transaction is the one case that goes to the handler directly.
 */
#include <gtest/gtest.h>
#include <qvagent/Handler.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "tests/core/test_commands.h"
#include "tests/support/log_capture.h"

namespace {

std::string run_local(const std::string& family, const std::string& scenario) {
    // The request text names "sys" whatever `family` is, so the "fs" and "pvl" cases run with a
    // family that differs from it.
    auto t = std::make_shared<Transaction>("sys:g:answer:a:b", true);
    t->addRequestParam(scenario);
    return LocalHandler(family).execute(t);
}

TEST(LocalDispatch, AnswersWithTheFirstResponseParameter) {
    const std::pair<const char*, const char*> cases[] = {
        {"answer", "X"}, {"two-answers", "first"}, {"ok", ""},
        {"silent", ""},  {"noreply", ""},          {"answer-then-noreply", ""},
    };
    for (const auto& [scenario, answer] : cases) EXPECT_EQ(run_local("fs", scenario), answer);
    EXPECT_EQ(test_commands::live_commands(), 0);
}

TEST(LocalDispatch, RunsTheHandlersFamilyWhateverTheRequestSays) {
    const LogRecords records;
    run_local("sys", "ok");
    EXPECT_EQ(test_commands::last_family(), "sys");
    EXPECT_EQ(records.count_exact("<LocalHandler:execute> Handler 'sys'' finished "), 1);
}

TEST(LocalDispatch, PassesTheCommandsExceptionToTheCaller) {
    const LogRecords records;
    EXPECT_THROW(run_local("pvl", "throw"), std::runtime_error);
    EXPECT_EQ(test_commands::live_commands(), 0);
    // The exception leaves execute before the "finished" record is written.
    EXPECT_FALSE(records.contains("finished"));
}

TEST(LocalDispatch, AnswersNothingForAnEmptyTransaction) {
    const LogRecords records;
    EXPECT_EQ(LocalHandler("pvl").execute(nullptr), "");
    EXPECT_EQ(
        records.count_exact("Error: <LocalHandler> fatal error: transaction object is not defined"),
        1);
    EXPECT_EQ(test_commands::live_commands(), 0);
}

}  // namespace
