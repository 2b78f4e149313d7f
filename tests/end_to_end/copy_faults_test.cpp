// Copies that meet a failing system call on the way, made to fail by the fault shim in the fault
// host: an interrupted kernel copy, and a clean-up after a full volume that fails in turn.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <boost/filesystem.hpp>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/other_file_system.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scratch_router.h"

namespace {

namespace fs = boost::filesystem;

#ifdef FAULT_HOST
std::string file_command(const std::string& word, const std::string& method,
                         const std::string& parameters) {
    return R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device"><xs:transaction id="t1">)"
           R"(<xs:command id="c1" resource-id=")" +
           word + "\" resource-type=\"" + word + "\"><m method=\"" + method + "\">" + parameters +
           "</m></xs:command></xs:transaction></r>";
}

// Runs the fault host, which fails one chosen libc call of the operation, to its end.
HostRun run_fault_host(const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env,
                       std::uint64_t file_size_limit = 0) {
    HostProcess host(FAULT_HOST, args, env, file_size_limit);
    host.close_input();
    host.read_outputs();
    const int status = host.wait_exit();
    return {status, host.out(), host.err(), host.peak_resident_kib()};
}

std::string parameter(const std::string& name, const std::string& value) {
    return "<p name=\"" + name + "\">" + value + "</p>";
}
#endif

class CopyFaults : public ScratchRouterTest {
  protected:
    void SetUp() override {
#ifndef FAULT_HOST
        GTEST_SKIP() << "this build has no fault host (a sanitizer or a cross-build)";
#endif
    }

    ScratchFolder counts;
    OtherFileSystemFolder other;
    const std::string music = router.volume(0) + "/music";
    const std::string elsewhere = router.volume(1) + "/public";
};

// The interrupted call moved nothing, so the copy goes on as if it had not happened, through the
// read and write that a copy between two file systems needs.
TEST_F(CopyFaults, GoesOnBetweenVolumesWhenTheFirstKernelCopyIsInterrupted) {
#ifdef FAULT_HOST
    if (!other.is_apart_from(router.root())) GTEST_SKIP() << "no second file system here";
    fs::remove(elsewhere);
    fs::create_symlink(other.path(), elsewhere);
    const std::string content = random_bytes((std::size_t{1} << 20) + 5);
    const struct {
        const char* method;
        const char* word;
        const char* name;
        const char* copied;  // the file that must arrive whole
    } rows[] = {
        {"fs.cp", "FSCp", "song.bin", "song.bin"},
        {"fs.cp", "FSCp", "album", "album/track.bin"},
        {"fs.mv", "FSMv", "tune.bin", "tune.bin"},
    };
    fs::create_directory(music + "/album");
    write_file(music + "/album/track.bin", content);
    write_file(music + "/song.bin", content);
    write_file(music + "/tune.bin", content);
    for (const auto& row : rows) {
        const std::string report = counts / row.name;
        const HostRun run = run_fault_host(
            {"local", "pvl", "0",
             file_command(row.word, row.method,
                          parameter("file-or-folder", row.name) + parameter("from-folder", music) +
                              parameter("to-folder", elsewhere))},
            {{"LD_PRELOAD", FAULT_SHIM},
             {"QVAGENT_FAULT", "copy_file_range:1:EINTR"},
             {"QVAGENT_FAULT_COUNTS", report}});
        EXPECT_EQ(exit_code(run.status), 0) << row.name << run.err;
        EXPECT_NE(read_file(report).find("fired"), std::string::npos) << row.name;
        EXPECT_NE(run.out.find("status=\"success\""), std::string::npos) << row.name << run.out;
        const std::string copy = elsewhere + "/" + row.copied;
        ASSERT_TRUE(fs::exists(copy)) << row.name;
        EXPECT_EQ(read_file(copy), content) << row.name;
    }
    EXPECT_FALSE(fs::exists(music + "/tune.bin"));
#endif
}

// The volume fills half way and the removal of what was written fails too: what is left is the
// unfinished copy under its temporary name, named in an error record, never under the real name.
TEST_F(CopyFaults, LeavesNoHalfCopyUnderItsNameWhenItsCleanUpFails) {
#ifdef FAULT_HOST
    const std::string photos = router.volume(0) + "/photos";
    write_file(music + "/song.bin", random_bytes(std::size_t{1} << 20));
    router.set_nvram("qvagent_log_to_console", "1");
    const HostRun run = run_fault_host(
        {"local", "pvl", "0",
         file_command("FSCp", "fs.cp",
                      parameter("file-or-folder", "song.bin") + parameter("from-folder", music) +
                          parameter("to-folder", photos))},
        {{"LD_PRELOAD", FAULT_SHIM},
         {"QVAGENT_FAULT", "unlinkat:1:EIO"},
         {"QVAGENT_FAULT_COUNTS", counts / "report"}},
        64 << 10);
    EXPECT_EQ(exit_code(run.status), 0) << run.err;
    EXPECT_NE(read_file(counts / "report").find("fired"), std::string::npos);
    EXPECT_NE(run.out.find("status=\"failed\""), std::string::npos) << run.out;
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(photos))
        left.push_back(entry.path().filename().string());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".qvagent-", 0), 0u) << left[0];
    EXPECT_NE(left[0].find(".song.bin"), std::string::npos) << left[0];
    EXPECT_NE(run.err.find("Cannot remove the unfinished copy " + left[0]), std::string::npos)
        << run.err;
#endif
}

// A look at the source that fails for another reason than its absence leaves the entry
// uncopied; the answer must then say failed. Each look of the copy fails in turn, so whichever
// of them meets the source is covered: a success must always bring the whole entry over.
TEST_F(CopyFaults, AnswersFailedWhenASourceCannotBeLookedAt) {
#ifdef FAULT_HOST
    const std::string photos = router.volume(0) + "/photos";
    const bool two_file_systems = other.is_apart_from(router.root());
    if (two_file_systems) {
        fs::remove(elsewhere);
        fs::create_symlink(other.path(), elsewhere);
    }
    const std::string content = random_bytes(70000);
    fs::create_directory(music + "/album");
    write_file(music + "/album/track.bin", content);
    write_file(music + "/song.bin", content);
    const struct {
        const char* name;
        const char* copied;  // the file that a success must bring over whole
        const std::string& to;
    } rows[] = {
        {"song.bin", "song.bin", photos},
        {"album", "album/track.bin", photos},
        {"song.bin", "song.bin", elsewhere},
        {"album", "album/track.bin", elsewhere},
    };
    for (const auto& row : rows) {
        const std::string document =
            file_command("FSCp", "fs.cp",
                         parameter("file-or-folder", row.name) + parameter("from-folder", music) +
                             parameter("to-folder", row.to));
        const std::string report = counts / "report";
        const HostRun clean =
            run_fault_host({"local", "pvl", "0", document},
                           {{"LD_PRELOAD", FAULT_SHIM}, {"QVAGENT_FAULT_COUNTS", report}});
        ASSERT_NE(clean.out.find("status=\"success\""), std::string::npos) << clean.out;
        const std::string counted = read_file(report);
        const std::size_t line = counted.find("fstatat ");
        ASSERT_NE(line, std::string::npos) << counted;
        const int looks = std::stoi(counted.substr(line + 8));
        for (int look = 1; look <= looks; ++look) {
            fs::remove_all(row.to + "/" + row.name);
            const HostRun run =
                run_fault_host({"local", "pvl", "0", document},
                               {{"LD_PRELOAD", FAULT_SHIM},
                                {"QVAGENT_FAULT", "fstatat:" + std::to_string(look) + ":EIO"}});
            const std::string at = std::string(row.name) + " to " + row.to + ", look " +
                                   std::to_string(look) + "\n" + run.out;
            EXPECT_EQ(exit_code(run.status), 0) << at << run.err;
            const std::string copy = row.to + "/" + row.copied;
            if (run.out.find("status=\"success\"") != std::string::npos) {
                ASSERT_TRUE(fs::exists(copy)) << "success without the copy: " << at;
                EXPECT_EQ(read_file(copy), content) << at;
            } else {
                EXPECT_NE(run.out.find("status=\"failed\""), std::string::npos) << at;
            }
        }
        fs::remove_all(row.to + "/" + row.name);
    }
#endif
}

// Where the volume has neither the rename that replaces nothing nor hard links, a rename claims
// its name with an empty placeholder first. When the rename over it cannot follow, the
// placeholder goes; one that cannot go is named in an error record, and the answer says failed.
// Each close of the rename fails in turn, the placeholder's among them.
TEST_F(CopyFaults, LeavesNoPlaceholderUnnamedWhereTheVolumeLacksTheSafeRename) {
#ifdef FAULT_HOST
    const std::string content = random_bytes(70000);
    router.set_nvram("qvagent_log_to_console", "1");
    const std::string without = "renameat2:ENOSYS,linkat:EPERM";
    const std::string document = file_command(
        "FSRename", "fs.rename",
        parameter("old-path", music + "/song.bin") + parameter("new-name", "tune.bin"));
    const auto rename_with = [&](const std::string& fault, const std::string& refused) {
        fs::remove_all(music);
        fs::create_directory(music);
        write_file(music + "/song.bin", content);
        return run_fault_host({"local", "pvl", "0", document},
                              {{"LD_PRELOAD", FAULT_SHIM},
                               {"QVAGENT_FAULT", fault},
                               {"QVAGENT_FAULT_REFUSE", without + refused},
                               {"QVAGENT_FAULT_COUNTS", counts / "report"}});
    };
    const HostRun clean = rename_with("", "");
    ASSERT_NE(clean.out.find("status=\"success\""), std::string::npos) << clean.out << clean.err;
    const std::string counted = read_file(counts / "report");
    const int closes = std::stoi(counted.substr(counted.find("close ") + 6));
    for (int close = 1; close <= closes; ++close) {
        const HostRun run = rename_with("close:" + std::to_string(close) + ":EIO", "");
        const std::string at = "close " + std::to_string(close) + "\n" + run.out;
        EXPECT_EQ(exit_code(run.status), 0) << at << run.err;
        if (run.out.find("status=\"success\"") != std::string::npos) {
            EXPECT_EQ(read_file(music + "/tune.bin"), content) << at;
            EXPECT_FALSE(fs::exists(music + "/song.bin")) << at;
        } else {
            EXPECT_EQ(read_file(music + "/song.bin"), content) << at;
            EXPECT_FALSE(fs::exists(music + "/tune.bin")) << at;
        }
    }
    // The rename over the placeholder fails, or the placeholder's close, and so does every
    // removal after it: the placeholder keeps its claim, and the next rename, once this process
    // is gone, removes both and renames.
    const auto claims = [&] {
        int found = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(music)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".qvagent-claim-", 0) == 0 && fs::path(name).extension() == ".bin")
                ++found;
        }
        return found;
    };
    std::vector<std::string> faults = {"renameat:1:EIO"};
    for (int close = 1; close <= closes; ++close)
        faults.push_back("close:" + std::to_string(close) + ":EIO");
    int placeholders_left = 0;
    for (const std::string& fault : faults) {
        const HostRun run = rename_with(fault, ",unlinkat:EIO");
        if (run.out.find("status=\"success\"") != std::string::npos) continue;
        EXPECT_EQ(read_file(music + "/song.bin"), content) << fault;
        if (!fs::exists(music + "/tune.bin")) continue;
        ++placeholders_left;
        EXPECT_NE(run.err.find("Cannot remove the empty placeholder tune.bin"), std::string::npos)
            << fault << run.err;
        EXPECT_EQ(claims(), 1) << fault;
        const HostRun next =
            run_fault_host({"local", "pvl", "0", document},
                           {{"LD_PRELOAD", FAULT_SHIM}, {"QVAGENT_FAULT_REFUSE", without}});
        EXPECT_NE(next.out.find("status=\"success\""), std::string::npos) << fault << next.out;
        EXPECT_TRUE(read_file(music + "/tune.bin") == content) << fault;
        EXPECT_EQ(claims(), 0) << fault;
    }
    EXPECT_EQ(placeholders_left, 2);
#endif
}

// Killed on the same fallback with the placeholder under the final name and the rename over it
// not yet made, or with the rename made and its claim not yet removed: the next operation in
// that folder knows the placeholder by its claim and removes it, and the claim with it, so the
// retry gives the entry its own name (or finds it renamed), with nothing left beside it.
TEST_F(CopyFaults, RetryAfterAKillRemovesThePlaceholderLeftUnderTheName) {
#ifdef FAULT_HOST
    const std::string photos = router.volume(0) + "/photos";
    const std::string content = random_bytes(70000);
    const std::map<std::string, std::string> fallback = {
        {"LD_PRELOAD", FAULT_SHIM}, {"QVAGENT_FAULT_REFUSE", "renameat2:ENOSYS,linkat:EPERM"}};
    const std::string rename =
        parameter("old-path", music + "/song.bin") + parameter("new-name", "tune.bin");
    const std::string between = parameter("file-or-folder", "song.bin") +
                                parameter("from-folder", music) + parameter("to-folder", photos);
    const struct {
        const char* word;
        const char* method;
        std::string parameters;
        const char* site;  // the call that the first run is killed at
        std::string made;  // where the entry must stand after the retry
        bool moves;
        bool placeholder_left;  // by the kill; else the rename was made
    } rows[] = {
        {"FSRename", "fs.rename", rename, "renameat:1", music + "/tune.bin", true, true},
        {"FSRename", "fs.rename", rename, "unlinkat:1", music + "/tune.bin", true, false},
        {"FSMv", "fs.mv", between, "renameat:1", photos + "/song.bin", true, true},
        {"FSCp", "fs.cp", between, "renameat:1", photos + "/song.bin", false, true},
    };
    for (const auto& row : rows) {
        const std::string at = std::string(row.method) + " killed at " + row.site;
        write_file(music + "/song.bin", content);
        const std::vector<std::string> words = {"local", "pvl", "0",
                                                file_command(row.word, row.method, row.parameters)};
        std::map<std::string, std::string> killed = fallback;
        killed["QVAGENT_FAULT"] = std::string(row.site) + ":KILL";
        const HostRun first = run_fault_host(words, killed);
        ASSERT_TRUE(WIFSIGNALED(first.status)) << at << first.out << first.err;
        ASSERT_TRUE(fs::exists(row.made)) << at << ": nothing left under the name";
        EXPECT_EQ(fs::file_size(row.made), row.placeholder_left ? 0u : content.size()) << at;

        const HostRun retry = run_fault_host(words, fallback);
        // A rename made before the kill leaves nothing to rename again.
        EXPECT_NE(retry.out.find(row.placeholder_left ? "status=\"success\"" : "status=\"failed\""),
                  std::string::npos)
            << at << retry.out << retry.err;
        EXPECT_TRUE(read_file(row.made) == content) << at;
        EXPECT_EQ(fs::exists(music + "/song.bin"), !row.moves) << at;
        const std::string folder = fs::path(row.made).parent_path().string();
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(entry.path() == row.made || name == "song.bin") << at << ": left " << name;
        }
        fs::remove(row.made);
        fs::remove(music + "/song.bin");
    }
#endif
}

}  // namespace
