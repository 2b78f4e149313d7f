#include "platform/nvram/nvram.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/nvram_helpers.h"
#include "tests/support/scratch_folder.h"

namespace {

struct Reading {
    std::string value;
    int as_int;
    bool as_bool;
};

TEST(NvramHelpers, ReadEachValueAsItsKind) {
    ScratchRoot root;
    const Reading cases[] = {
        {"", 0, false},      {"yes", 0, true},  {"YES", 0, true},   {"Yes", 0, true},
        {"1", 1, true},      {"true", 0, true}, {"True", 0, true},  {"TRUE", 0, true},
        {"yEs", 0, false},   {"on", 0, false},  {"y", 0, false},    {"0", 0, false},
        {" 1", 1, false},    {"1 ", 1, false},  {" 42", 42, false}, {"-7", -7, false},
        {"12ab", 12, false}, {"abc", 0, false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(nvram_set_value("key", c.value), 0);
        std::string text = "stale";
        int number = 99;
        EXPECT_TRUE(nvram_get_value("key", text));
        EXPECT_EQ(text, c.value);
        EXPECT_TRUE(nvram_get_int_value("key", number));
        EXPECT_EQ(number, c.as_int) << '"' << c.value << '"';
        EXPECT_EQ(nvram_get_int_value_def("key", 1048576), c.as_int);
        EXPECT_EQ(nvram_get_bool_value("key"), c.as_bool) << '"' << c.value << '"';
    }
}

TEST(NvramHelpers, LeaveTheOutputAloneForAMissingKey) {
    ScratchRoot root;
    ASSERT_EQ(nvram_set_value("other", "x"), 0);
    std::string text = "kept";
    int number = 5;
    EXPECT_FALSE(nvram_get_value("missing", text));
    EXPECT_FALSE(nvram_get_int_value("missing", number));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(number, 5);
    EXPECT_EQ(nvram_get_int_value_def("missing", 1048576), 1048576);
    EXPECT_FALSE(nvram_get_bool_value("missing"));
}

std::string run_tool(const std::string& arguments) {
    const std::string line = QVAGENT_TOOLS_DIR "/nvram " + arguments;
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) return "cannot run";
    std::string out;
    char chunk[256];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "exit " + std::to_string(status);
}

TEST(NvramHelpers, WriteWhatAnotherProcessReadsAtOnce) {
    ScratchRoot root;
    ASSERT_EQ(nvram_set_value("quorvane_hostname", "device-7"), 0);
    EXPECT_EQ(run_tool("get quorvane_hostname"), "device-7\n");
    ASSERT_EQ(run_tool("set quorvane_hostname renamed"), "");
    std::string text;
    EXPECT_TRUE(nvram_get_value("quorvane_hostname", text));
    EXPECT_EQ(text, "renamed");
}

TEST(NvramStore, KeepsEveryWriteOfManyProcessesAndThreads) {
    ScratchRoot root;
    const int processes = 4;
    const int threads = 4;
    const int keys = 20;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            std::vector<std::thread> writers;
            for (int t = 0; t < threads; ++t) {
                writers.emplace_back([p, t] {
                    for (int k = 0; k < keys; ++k) {
                        const std::string name = "k" + std::to_string(p) + "_" + std::to_string(t) +
                                                 "_" + std::to_string(k);
                        if (nvram_set(name.c_str(), ("v" + name).c_str()) != 0) _exit(1);
                    }
                });
            }
            for (auto& w : writers) w.join();
            _exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int found = 0;
    for (int p = 0; p < processes; ++p) {
        for (int t = 0; t < threads; ++t) {
            for (int k = 0; k < keys; ++k) {
                const std::string name =
                    "k" + std::to_string(p) + "_" + std::to_string(t) + "_" + std::to_string(k);
                const char* value = nvram_get(name.c_str());
                found += value != nullptr && "v" + name == value;
            }
        }
    }
    EXPECT_EQ(found, processes * threads * keys);
}

TEST(NvramStore, KeepsAReturnedValueValidAfterTheKeyChanges) {
    ScratchRoot root;
    ASSERT_EQ(nvram_set("friendly_name", "kitchen"), 0);
    const char* before = nvram_get("friendly_name");
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(nvram_set("friendly_name", "attic"), 0);
    EXPECT_STREQ(before, "kitchen");
    EXPECT_STREQ(nvram_get("friendly_name"), "attic");
    EXPECT_EQ(nvram_get("missing"), nullptr);
}

TEST(NvramStore, RefusesANameThatCannotBeStored) {
    ScratchRoot root;
    EXPECT_EQ(nvram_set("", "x"), -1);
    EXPECT_EQ(nvram_set("a=b", "x"), -1);
    EXPECT_EQ(nvram_get("a"), nullptr);
}

}  // namespace
