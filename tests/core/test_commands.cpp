#include "tests/core/test_commands.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "CmdHandlers/fs_downloader.h"
#include "core/BaseCmd.h"
#include "tests/support/log_capture.h"

namespace {

std::mutex lock;
std::condition_variable changed;
int live = 0;
std::string family_ran;
bool released = false;
std::vector<const fs_downloader*> destroyed;  // in the order of destruction

// What a command does, by the name in request parameter 0.
const std::map<std::string, std::function<void(Transaction*)>> scenarios = {
    {"answer", [](Transaction* t) { t->setCode(CODE_FAILED), t->addResponseParam("X"); }},
    {"two-answers",
     [](Transaction* t) {
         t->setCode(CODE_OK), t->addResponseParam("first"), t->addResponseParam("second");
     }},
    {"noreply", [](Transaction* t) { t->setCode(CODE_NOREPLY); }},
    {"answer-then-noreply",
     [](Transaction* t) { t->addResponseParam("X"), t->setCode(CODE_NOREPLY); }},
    {"ok", [](Transaction* t) { t->setCode(CODE_OK); }},
    {"silent", [](Transaction*) {}},
    {"rename", [](Transaction* t) { t->setMethod("userstate"), t->setCode(CODE_OK); }},
    {"throw", [](Transaction*) { throw std::runtime_error("command broke"); }},
    {"wait",
     [](Transaction* t) {
         std::unique_lock<std::mutex> hold(lock);
         changed.wait(hold, [] { return released; });
         t->setCode(CODE_OK);
     }},
};

class TestCommand : public BaseCmd {
  public:
    explicit TestCommand(std::string family) : family(std::move(family)) {
        std::lock_guard<std::mutex> hold(lock);
        ++live;
    }
    ~TestCommand() override {
        std::lock_guard<std::mutex> hold(lock);
        --live;
    }
    void execute(Transaction* transaction) override {
        {
            std::lock_guard<std::mutex> hold(lock);
            family_ran = family;
        }
        transaction->setMoniker("/root/devices");
        transaction->setBodyType("test");
        std::string name;
        transaction->getRequestParam(0, name);
        const auto scenario = scenarios.find(name);
        if (scenario != scenarios.end()) scenario->second(transaction);
    }

  private:
    std::string family;
};

// Every record of the program reaches the capture file.
struct LogEnvironment : ::testing::Environment {
    void SetUp() override { capture_log_records(); }
};
const auto* const log_environment = ::testing::AddGlobalTestEnvironment(new LogEnvironment);

}  // namespace

BaseCmd* BaseCmd::Create(const std::string& family) {
    const bool known = family == "pvl" || family == "fs" || family == "sys";
    return new TestCommand(known ? family : "pvl");
}

fs_downloader::fs_downloader(const std::string&, uint32_t) {}

fs_downloader::~fs_downloader() {
    std::lock_guard<std::mutex> hold(lock);
    destroyed.push_back(this);
    changed.notify_all();
}

namespace test_commands {

int live_commands() {
    std::lock_guard<std::mutex> hold(lock);
    return live;
}

std::string last_family() {
    std::lock_guard<std::mutex> hold(lock);
    return family_ran;
}

void release_waiting_command() {
    std::lock_guard<std::mutex> hold(lock);
    released = true;
    changed.notify_all();
}

int destroyed_writers() {
    std::lock_guard<std::mutex> hold(lock);
    return static_cast<int>(destroyed.size());
}

bool wait_for_destroyed_writers(int count, std::chrono::seconds limit) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, limit,
                            [count] { return static_cast<int>(destroyed.size()) >= count; });
}

const fs_downloader* destroyed_writer(int index) {
    std::lock_guard<std::mutex> hold(lock);
    return destroyed.at(static_cast<std::size_t>(index));
}

}  // namespace test_commands
