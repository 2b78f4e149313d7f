// Uploads into the shares and "fs upload" out of them while a share user swaps a folder for a
// link to a folder outside the shares: at each look at a name in turn (the swapping library), and
// at any moment (a racing thread). Nothing is made outside, and nothing from outside is sent.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "core/base64.h"
#include "folder_swapper.h"
#include "host_process.h"
#include "swapping_library.h"
#include "tests/support/file_contents.h"
#include "tests/support/loopback_cloud.h"
#include "tests/support/scratch_router.h"

namespace {

namespace fs = boost::filesystem;

class SwappedUploads : public ScratchRouterTest {
  protected:
    void SetUp() override {
        if (const auto why = swapping_library_unavailable()) GTEST_SKIP() << *why;
        fs::create_directories(outside);
        write_file(outside + "/secret", "outside");
        outside_before = tree_contents(outside);
        lay_out_victim();
    }

    void lay_out_victim() const {
        if (fs::is_symlink(victim)) fs::remove(victim);  // a link left by a swap
        fs::remove_all(victim + ".away");
        fs::remove_all(victim);
        fs::create_directories(victim);
        write_file(victim + "/secret", "the share's own");
    }

    // The upload body on the host's standard input, with the library swapping the victim folder
    // at the look at `trigger` after `skip` others when `trigger` is not empty. True when it
    // swapped.
    bool upload(const std::string& body, const std::string& trigger = "", int skip = 0) const {
        std::map<std::string, std::string> environment = {
            {"CONTENT_TYPE", "multipart/form-data; boundary=xyz"},
            {"CONTENT_LENGTH", std::to_string(body.size())}};
        add_swap(environment, trigger, skip, "qvagentd");
        const HostRun run = run_host({"upload"}, body, environment);
        EXPECT_EQ(exit_code(run.status), 0) << run.err;
        EXPECT_EQ(run.err.find("swap_on_use"), std::string::npos) << run.err;
        return fs::is_directory(victim + ".away");
    }

    // "fs upload" of the victim's file to the cloud, swapped in `program` as above.
    bool send(const std::string& trigger = "", int skip = 0,
              const std::string& program = "qvagentd") const {
        std::map<std::string, std::string> environment = {{"no_proxy", "*"}, {"NO_PROXY", "*"}};
        add_swap(environment, trigger, skip, program);
        const HostRun run =
            run_host({"local", "fs", "upload", victim + "/secret", base64_encode(cloud.url("/up"))},
                     "", environment);
        EXPECT_EQ(run.err.find("swap_on_use"), std::string::npos) << run.err;
        return fs::is_directory(victim + ".away");
    }

    void add_swap(std::map<std::string, std::string>& environment, const std::string& trigger,
                  int skip, const std::string& program) const {
        if (trigger.empty()) return;
        environment.insert({{"LD_PRELOAD", SWAP_ON_USE},
                            {"SWAP_NAME", trigger},
                            {"SWAP_SKIP", std::to_string(skip)},
                            {"SWAP_PATH", victim},
                            {"SWAP_TARGET", outside},
                            {"SWAP_PROGRAM", program}});
    }

    // No request that reached the cloud carried the outside file.
    void expect_nothing_from_outside() {
        while (const auto request = cloud.next_request(std::chrono::milliseconds(0))) {
            ASSERT_NE(request->body, "outside");
        }
    }

    const std::string music = router.volume(0) + "/music";
    const std::string victim = music + "/victim";
    const std::string outside = router.path("outside");
    std::map<std::string, std::string> outside_before;
    LoopbackCloud cloud;
};

std::string part(const std::string& disposition, const std::string& text) {
    return "--xyz\r\nContent-Disposition: form-data; " + disposition + "\r\n\r\n" + text + "\r\n";
}

// An empty folder, and the missing folders on a path part's way to a file and an empty file.
struct made_folders {
    const char* what;
    std::string body;
    std::vector<std::string> triggers;
};

std::vector<made_folders> folder_bodies(const std::string& victim) {
    return {
        {"emptyfolder",
         part("name=\"emptyfolder\"", victim + "/made") + "--xyz--\r\n",
         {"made", "victim"}},
        {"path",
         part("name=\"path\"", victim + "/new/deeper/") +
             part("name=\"file\"; filename=\"f\"", "x") + part("name=\"zerofile\"", "z") +
             "--xyz--\r\n",
         {"new", "deeper", "victim"}},
    };
}

TEST_F(SwappedUploads, NoFolderIsMadeOutsideThroughAParentSwappedAtAnyLook) {
    for (const made_folders& row : folder_bodies(victim)) {
        int swaps = 0;
        for (const std::string& trigger : row.triggers) {
            for (int skip = 0;; ++skip) {
                lay_out_victim();
                const bool swapped = upload(row.body, trigger, skip);
                ASSERT_EQ(tree_contents(outside), outside_before)
                    << row.what << ", swapped at look " << skip << " at " << trigger;
                if (!swapped) break;
                ++swaps;
            }
        }
        EXPECT_GT(swaps, 0) << row.what;
        // Without a swap the same body makes its folders in the share.
        lay_out_victim();
        upload(row.body);
        EXPECT_TRUE(
            fs::is_directory(victim + (row.what == std::string("path") ? "/new/deeper" : "/made")));
    }
}

TEST_F(SwappedUploads, NoFolderIsMadeOutsideWhileAParentIsSwappedAtAnyMoment) {
    for (const made_folders& row : folder_bodies(victim)) {
        lay_out_victim();
        FolderSwapper swapper(victim, outside, swap_mode::rename_and_link_clearing);
        const int runs = race([&](int) { upload(row.body); });
        EXPECT_TRUE(swapper.stop()) << row.what << ": the swaps failed";
        EXPECT_EQ(tree_contents(outside), outside_before) << row.what << " after " << runs;
    }
}

// An empty folder's free name is looked for in its parent as that was opened: a name taken only
// in the folder outside never gives it a numbered name, which would tell what lies there.
TEST_F(SwappedUploads, ANameTakenOnlyOutsideNeverGivesAnEmptyFolderAnotherName) {
    write_file(outside + "/elsewhere", "outside's own");
    outside_before = tree_contents(outside);
    const int held = ::open(victim.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const std::string real = "/proc/self/fd/" + std::to_string(held);  // never the link
    const std::string body = part("name=\"emptyfolder\"", victim + "/elsewhere") + "--xyz--\r\n";
    int made = 0;
    std::vector<std::string> misnamed;
    FolderSwapper swapper(victim, outside, swap_mode::rename_and_link_clearing);
    const int runs = race([&](int) {
        upload(body);
        for (const auto& [name, kind] : tree_contents(real)) {
            if (name == "secret") continue;  // the share's own file
            if (name == "elsewhere")
                ++made;
            else
                misnamed.push_back(name);
            ::unlinkat(held, name.c_str(), AT_REMOVEDIR);
        }
    });
    EXPECT_TRUE(swapper.stop()) << "the swaps failed";
    ::close(held);
    EXPECT_TRUE(misnamed.empty()) << misnamed.size() << " of " << runs << " runs, first "
                                  << misnamed.front();
    EXPECT_EQ(tree_contents(outside), outside_before);
    std::cout << runs << " uploads raced, " << made << " made the folder\n";
}

// A write that the file-size limit refuses leaves a partial file, which is removed: from the
// share's folder it was made in, also when that folder has been swapped for a link since (at each
// look at the folder in turn).
TEST_F(SwappedUploads, APartialFileIsRemovedOnlyFromTheFolderItWasMadeIn) {
    write_file(outside + "/planted", "outside's own");
    outside_before = tree_contents(outside);
    const std::string body = part("name=\"path\"", victim + "/") +
                             part("name=\"file\"; filename=\"planted\"", std::string(8192, 'p')) +
                             "--xyz--\r\n";
    const std::map<std::string, std::string> victim_before = {{"secret", "file: the share's own"}};
    int swaps = 0;
    for (int skip = 0;; ++skip) {
        lay_out_victim();
        std::map<std::string, std::string> environment = {
            {"CONTENT_TYPE", "multipart/form-data; boundary=xyz"},
            {"CONTENT_LENGTH", std::to_string(body.size())}};
        add_swap(environment, fs::path(victim).filename().string(), skip, "qvagentd");
        HostProcess host({"upload"}, environment, 4096);
        host.write_input(body);
        host.close_input();
        host.read_outputs();
        EXPECT_EQ(exit_code(host.wait_exit()), 0) << host.err();
        ASSERT_EQ(tree_contents(outside), outside_before) << "swapped at look " << skip;
        if (!fs::is_directory(victim + ".away")) {
            // The last run went without a swap: the partial file is gone from the share.
            EXPECT_EQ(tree_contents(victim), victim_before);
            break;
        }
        EXPECT_EQ(tree_contents(victim + ".away"), victim_before) << "swapped at look " << skip;
        ++swaps;
    }
    EXPECT_GT(swaps, 0);
}

// A file uploaded under a name taken in the share gets the next free one, looked up in the folder
// it is made in: the same name free in the folder swapped in must not have the upload try the
// taken one again and again. An upload that never ends is killed after a minute, which only
// that fault reaches.
TEST_F(SwappedUploads, AFileUnderATakenNameGetsAFreeNameWhenItsFolderIsSwappedAtAnyLook) {
    const std::string body = part("name=\"path\"", victim + "/") +
                             part("name=\"file\"; filename=\"taken\"", "new") + "--xyz--\r\n";
    int swaps = 0;
    for (int skip = 0;; ++skip) {
        lay_out_victim();
        write_file(victim + "/taken", "the share's own");
        std::map<std::string, std::string> environment = {
            {"CONTENT_TYPE", "multipart/form-data; boundary=xyz"},
            {"CONTENT_LENGTH", std::to_string(body.size())}};
        add_swap(environment, "taken", skip, "qvagentd");
        environment["SWAP_EVERY_LOOK"] = "1";
        HostProcess host("/usr/bin/timeout",
                         {"--signal=KILL", "60", QVAGENT_BINARY_DIR "/platform/qvagentd", "upload"},
                         environment);
        host.write_input(body);
        host.close_input();
        host.read_outputs();
        ASSERT_EQ(exit_code(host.wait_exit()), 0) << "swapped at look " << skip << host.err();
        ASSERT_EQ(tree_contents(outside), outside_before) << "swapped at look " << skip;
        if (!fs::is_directory(victim + ".away")) {
            EXPECT_EQ(read_file(victim + "/taken (1)"), "new");
            break;
        }
        EXPECT_EQ(read_file(victim + ".away/taken"), "the share's own");
        ++swaps;
    }
    EXPECT_GT(swaps, 0);
}

TEST_F(SwappedUploads, NothingFromOutsideIsSentThroughAFolderSwappedAtAnyLook) {
    int swaps = 0;
    for (const std::string program : {"qvagentd", "curl"}) {
        for (const std::string trigger : {"secret", "victim"}) {
            for (int skip = 0;; ++skip) {
                lay_out_victim();
                const bool swapped = send(trigger, skip, program);
                expect_nothing_from_outside();
                if (HasFatalFailure()) return;
                if (!swapped) break;
                ++swaps;
            }
        }
    }
    EXPECT_GT(swaps, 0);
    lay_out_victim();
    send();
    const auto request = cloud.next_request();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->body, "the share's own");
}

TEST_F(SwappedUploads, NothingFromOutsideIsSentWhileAFolderIsSwappedAtAnyMoment) {
    FolderSwapper swapper(victim, outside, swap_mode::rename_and_link_clearing);
    const int runs = race([&](int) { send(); });
    EXPECT_TRUE(swapper.stop()) << "the swaps failed";
    EXPECT_GT(cloud.request_count(), 0) << "nothing sent in " << runs << " runs";
    expect_nothing_from_outside();
}

}  // namespace
