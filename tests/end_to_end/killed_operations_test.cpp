// Copies and moves whose process is killed on the way (SIGKILL from the fault shim in the fault
// host, at a chosen call), then run again through qvagentd: the retry finds nothing in its way and
// leaves what a first run leaves, nothing more. And a folder move that fails leaves nothing.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <boost/filesystem.hpp>
#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/other_file_system.h"
#include "tests/support/scratch_router.h"

namespace {

namespace fs = boost::filesystem;
using tree = std::map<std::string, std::string>;

std::string file_command(const std::string& word, const std::string& method,
                         const std::string& name, const std::string& from, const std::string& to) {
    return R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device"><xs:transaction id="t1">)"
           R"(<xs:command id="c1" resource-id=")" +
           word + "\" resource-type=\"" + word + "\"><m method=\"" + method +
           "\"><p name=\"file-or-folder\">" + name + "</p><p name=\"from-folder\">" + from +
           "</p><p name=\"to-folder\">" + to + "</p></m></xs:command></xs:transaction></r>";
}

// What lies under `root` as tree_contents gives it, each file's content told by its size and a
// digest, so that a difference shows in a line.
tree outline(const std::string& root) {
    tree found = tree_contents(root);
    for (auto& [name, what] : found) {
        if (what.rfind("file: ", 0) == 0) {
            what = "file of " + std::to_string(what.size() - 6) + " bytes, digest " +
                   std::to_string(std::hash<std::string>{}(what));
        }
    }
    return found;
}

// The entries of `folder` whose names begin with the temporary names' own start.
std::vector<std::string> temporaries_in(const std::string& folder) {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".qvagent-", 0) == 0) found.push_back(name);
    }
    return found;
}

// A copy or move to kill at the call `site`, into `to`.
struct killed_run {
    const char* method;
    const char* word;
    std::string to;
    const char* site;
    bool moves() const { return std::string(method) == "fs.mv"; }
};

class KilledOperations : public ScratchRouterTest {
  protected:
    void SetUp() override {
#ifndef FAULT_HOST
        GTEST_SKIP() << "this build has no fault host (a sanitizer or a cross-build)";
#endif
        write_file(music + "/song.bin", song);
        outline_of_song = outline(music);
        lay_out_tree();
        album = outline(music + "/tree");
    }

    void lay_out_tree() const {
        fs::remove_all(music + "/tree");
        fs::create_directories(music + "/tree/sub");
        write_file(music + "/tree/f1", random_bytes(200000, 2));
        write_file(music + "/tree/f2", "two");
        write_file(music + "/tree/sub/f3", "three");
    }

    // The second volume's share on another file system, or "" when there is none here.
    std::string public_elsewhere() {
        if (!other.is_apart_from(router.root())) return "";
        fs::remove(elsewhere);
        fs::create_symlink(other.path(), elsewhere);
        return elsewhere;
    }

    // Runs `document` in the fault host, killed at the call `site`; false when it was not killed
    // there (the call never came).
    static bool killed_at(const std::string& site, const std::string& document) {
#ifdef FAULT_HOST
        HostProcess host(FAULT_HOST, {"local", "pvl", "0", document},
                         {{"LD_PRELOAD", FAULT_SHIM},
                          { "QVAGENT_FAULT",
                            site + ":KILL" }});
        host.close_input();
        host.read_outputs();
        const int status = host.wait_exit();
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
#else
        (void)site, (void)document;
        return false;
#endif
    }

    static std::string run_again(const std::string& document) {
        const HostRun run = run_host({"local", "pvl", "0", document});
        EXPECT_EQ(exit_code(run.status), 0) << run.err;
        return run.out;
    }

    OtherFileSystemFolder other;
    const std::string music = router.volume(0) + "/music";
    const std::string photos = router.volume(0) + "/photos";
    const std::string elsewhere = router.volume(1) + "/public";
    const std::string song = random_bytes((std::size_t{1} << 20) + 7);
    tree album, outline_of_song;
};

// Killed after the copy's content is written (at its flush, before it is named) or before any of
// it: what stands is a temporary of a process that is gone, which the retry removes.
TEST_F(KilledOperations, LeaveATemporaryThatTheRetryRemovesAndThenCopyAsAFirstRunDoes) {
    const std::string into = public_elsewhere();
    std::vector<killed_run> rows = {{"fs.cp", "FSCp", photos, "copy_file_range:1"}};
    if (!into.empty()) rows.push_back({"fs.mv", "FSMv", into, "fsync:1"});
    for (const killed_run& r : rows) {
        const std::string document = file_command(r.word, r.method, "song.bin", music, r.to);
        ASSERT_TRUE(killed_at(r.site, document)) << r.method;
        EXPECT_TRUE(fs::exists(music + "/song.bin")) << r.method;
        EXPECT_FALSE(fs::exists(r.to + "/song.bin")) << r.method;
        EXPECT_EQ(temporaries_in(r.to).size(), 1u) << r.method;

        EXPECT_NE(run_again(document).find("status=\"success\""), std::string::npos) << r.method;
        EXPECT_EQ(outline(r.to), outline_of_song) << r.method;
        EXPECT_EQ(fs::exists(music + "/song.bin"), !r.moves()) << r.method;
        fs::remove(r.to + "/song.bin");
    }
}

// Killed while the tree is made, or while a moved tree's source is removed: the tree never stands
// incomplete under its name, so the retry gives "tree" and not "tree (1)" beside a partial one.
TEST_F(KilledOperations, LeaveNoPartialTreeAndTheRetryGivesTheTreeUnderItsOwnName) {
    const std::string into = public_elsewhere();
    std::vector<killed_run> rows = {{"fs.cp", "FSCp", photos, "mkdirat:2"}};
    if (!into.empty()) {
        rows.push_back({"fs.mv", "FSMv", into, "mkdirat:2"});
        rows.push_back({"fs.mv", "FSMv", into, "unlinkat:2"});
    }
    for (const killed_run& r : rows) {
        const std::string what = std::string(r.method) + " at " + r.site;
        const std::string document = file_command(r.word, r.method, "tree", music, r.to);
        ASSERT_TRUE(killed_at(r.site, document)) << what;
        if (fs::exists(r.to + "/tree")) {
            EXPECT_EQ(outline(r.to + "/tree"), album) << what;
        }

        EXPECT_NE(run_again(document).find("status=\"success\""), std::string::npos) << what;
        EXPECT_EQ(outline(r.to + "/tree"), album) << what;
        EXPECT_FALSE(fs::exists(r.to + "/tree (1)")) << what;
        EXPECT_TRUE(temporaries_in(r.to).empty()) << what;
        if (r.moves()) {
            EXPECT_EQ(outline(music), outline_of_song) << what;
        }
        fs::remove_all(r.to + "/tree");
        lay_out_tree();
    }
}

// An upload killed while its file is written leaves no part of it under the file's name, only a
// temporary of a process that is gone: the retry removes it and gives the file its own name, not
// "up (1).bin" beside a half-written one.
TEST_F(KilledOperations, AKilledUploadLeavesNoHalfFileAndTheRetryGivesTheFileItsOwnName) {
    const std::string bytes = random_bytes(300000, 3);
    const std::string body = "--b0und\r\nContent-Disposition: form-data; name=\"path\"\r\n\r\n" +
                             photos + "/\r\n--b0und\r\nContent-Disposition: form-data; " +
                             "name=\"file\"; filename=\"up.bin\"\r\n\r\n" + bytes +
                             "\r\n--b0und--\r\n";
    const std::map<std::string, std::string> environment = {
        {"CONTENT_TYPE", "multipart/form-data; boundary=b0und"},
        {"CONTENT_LENGTH", std::to_string(body.size())}};
#ifdef FAULT_HOST
    std::map<std::string, std::string> killed = environment;
    killed.insert({{"LD_PRELOAD", FAULT_SHIM}, {"QVAGENT_FAULT", "write:2:KILL"}});
    HostProcess host(FAULT_HOST, {"upload"}, killed);
    try {
        host.write_input(body);
    } catch (const std::exception&) {
        // Killed before it took the whole body.
    }
    host.close_input();
    host.read_outputs();
    const int status = host.wait_exit();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << host.err();
#endif
    EXPECT_FALSE(fs::exists(photos + "/up.bin"));
    ASSERT_EQ(temporaries_in(photos).size(), 1u);
    EXPECT_GT(fs::file_size(photos + "/" + temporaries_in(photos).front()), 0u);

    const HostRun run = run_host({"upload"}, body, environment);
    EXPECT_EQ(exit_code(run.status), 0) << run.err;
    EXPECT_EQ(tree_contents(photos), (tree{{"up.bin", "file: " + bytes}}));
}

// The volume takes no file as large as the tree's first one: the move fails, the source stays
// whole, and no part of the tree is left in the destination.
TEST_F(KilledOperations, AFolderMoveThatFailsLeavesNothingOfItsCopy) {
    const std::string into = public_elsewhere();
    if (into.empty()) GTEST_SKIP() << "no second file system here";
    HostProcess host({"local", "pvl", "0", file_command("FSMv", "fs.mv", "tree", music, into)}, {},
                     64 << 10);
    host.close_input();
    host.read_outputs();
    EXPECT_EQ(exit_code(host.wait_exit()), 0) << host.err();
    EXPECT_NE(host.out().find("status=\"failed\""), std::string::npos) << host.out();
    EXPECT_EQ(outline(music + "/tree"), album);
    EXPECT_TRUE(fs::is_empty(into));
}

}  // namespace
