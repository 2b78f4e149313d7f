// The daemon's log rotation while a share user swaps the folder where it keeps its rotated files
// for a link out of the shares: at each look the daemon takes at the folder's name in turn, and
// from a thread that keeps swapping while the daemon serves again and again. Then with a folder
// that a local user planted on the way to it beforehand. Nothing outside is moved in, made,
// changed or removed, and no record is lost: what cannot be stored stays in the log file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <functional>
#include <iostream>
#include <map>
#include <string>

#include "folder_swapper.h"
#include "host_process.h"
#include "remote_requests.h"
#include "swapping_library.h"
#include "tests/support/file_contents.h"
#include "tests/support/loopback_cloud.h"
#include "tests/support/scratch_router.h"

namespace {

namespace fs = boost::filesystem;
using tree = std::map<std::string, std::string>;

// The record each request leaves once it is answered.
const std::string answered_record = "Handler 'pvl'' finished";

// The names and sizes of a tree's entries, to tell which changed.
std::string sizes_of(const tree& entries) {
    std::string listed;
    for (const auto& [name, content] : entries) {
        listed += name + " (" + std::to_string(content.size()) + ") ";
    }
    return listed;
}

// The times `text` holds `part`.
int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class SwappedLogFolder : public ScratchRouterTest {
  protected:
    void SetUp() override {
        if (const auto why = swapping_library_unavailable()) GTEST_SKIP() << *why;
        lay_out();
    }

    void lay_out() {
        fs::create_directories(router.path("tmp"));
        fs::create_directories(stored);
        // Files of the agent's own user that look like rotated logs, older than any of its own
        // and together beyond the storage limit: the first to go if they were counted.
        fs::create_directories(outside);
        for (int i = 0; i < 3; ++i) {
            const std::string name = outside + "/unnamed_log.0000" + std::to_string(i);
            write_file(name, random_bytes(30000, static_cast<unsigned>(i)));
            fs::last_write_time(name, 1000000000 + i);
        }
        outside_before = tree_contents(outside);
        for (const auto& [key, value] :
             {std::pair<const char*, std::string>{"qvagent_log_to_file", "yes"},
              {"qvagent_log_level", "info"},
              {"qvagent_log_file_max_size", "1024"},
              {"qvagent_log_storage_max_size", "65536"},
              {"qvagent_log_storage_location", stored}}) {
            router.set_nvram(key, value);
        }
        for (int i = 0; i < requests; ++i) {
            input += system_facts_request("g" + std::to_string(i), "alice:password",
                                          cloud.url("/reply")) +
                     "\n";
        }
    }

    // Serves the requests as a daemon to its end, with `env` added; checks that it went well.
    void serve(const std::map<std::string, std::string>& env = {}) const {
        fs::remove(log_file);
        const HostRun run = run_host({"serve", "--daemon"}, input, env);
        EXPECT_EQ(exit_code(run.status), 0) << run.err;
        EXPECT_EQ(run.err.find("swap_on_use"), std::string::npos) << run.err;
    }

    // Checks that nothing outside changed and that each request's record is kept once, in the
    // log file or among the files of the real storage folder `real_folder`. Gives the number of
    // rotated files stored there.
    int expect_nothing_lost_or_reached(const std::string& real_folder,
                                       const std::string& when) const {
        const tree now = tree_contents(outside);
        EXPECT_TRUE(now == outside_before) << when << ": outside holds " << sizes_of(now);
        std::string kept = read_file(log_file);
        const tree stored_files = tree_contents(real_folder);
        for (const auto& [name, content] : stored_files) {
            EXPECT_EQ(name.rfind("unnamed_log.", 0), 0u) << name << " " << when;
            kept += content;
        }
        EXPECT_EQ(occurrences(kept, answered_record), requests) << when;
        return static_cast<int>(stored_files.size());
    }

    static constexpr int requests = 12;  // a few rotations' worth of records
    const std::string stored = router.volume(0) + "/music/logs";
    const std::string outside = router.path("outside");
    const std::string log_file = router.path("tmp/unnamed_log");
    LoopbackCloud cloud;
    std::string input;
    tree outside_before;
};

TEST_F(SwappedLogFolder, RotationReachesNothingOutsideAndLosesNoRecordAtAnyLook) {
    const std::string away = stored + ".away";
    int skip = 0;
    for (; skip < 100; ++skip) {
        fs::remove_all(stored);
        fs::create_directories(stored);
        serve({{"LD_PRELOAD", SWAP_ON_USE},
               {"SWAP_EVERY_LOOK", "1"},
               {"SWAP_NAME", fs::path(stored).filename().string()},
               {"SWAP_SKIP", std::to_string(skip)},
               {"SWAP_PATH", stored},
               {"SWAP_TARGET", outside}});
        if (!fs::exists(away)) break;  // the daemon took fewer looks
        expect_nothing_lost_or_reached(away, "swapped at look " + std::to_string(skip));
        fs::remove(stored);
        fs::rename(away, stored);
        if (HasFailure()) return;
    }
    std::cout << skip << " looks at the storage folder\n";
    EXPECT_GT(skip, 0) << "no swap happened";
    EXPECT_LT(skip, 100) << "the looks did not end";
}

TEST_F(SwappedLogFolder, RotationReachesNothingOutsideAndLosesNoRecordWhileTheFolderIsSwapped) {
    const int real = ::open(stored.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(real, 0);
    const std::string real_folder = "/proc/self/fd/" + std::to_string(real);
    int stored_runs = 0, refused_runs = 0;
    FolderSwapper swapper(stored, outside, swap_mode::exchange, router.volume(0) + "/music/swap");
    const int runs = race([&](int run) {
        for (const auto& [name, content] : tree_contents(real_folder)) {
            EXPECT_EQ(::unlinkat(real, name.c_str(), 0), 0) << name;
        }
        serve();
        stored_runs +=
            expect_nothing_lost_or_reached(real_folder, "run " + std::to_string(run)) > 0;
        refused_runs += read_file(log_file).find(" stays where it is: ") != std::string::npos;
    });
    EXPECT_TRUE(swapper.stop()) << "the folder could not be swapped";
    ::close(real);
    std::cout << runs << " daemons raced, " << stored_runs << " of them stored rotated files, "
              << refused_runs << " kept one in the log file\n";
    EXPECT_GT(stored_runs, 0) << "no rotated file was ever stored";
}

// A folder that a local user planted on the way to the storage folder: a link to a folder of
// root's own, or a folder of the user's own in a folder that everyone may write in. Nothing is made
// or stored through it, and an error record in the log file tells why.
class PlantedLogFolder : public SwappedLogFolder {
  protected:
    void SetUp() override {
        lay_out();
        // The scratch router's "/tmp", as open to every user as the real one.
        ASSERT_EQ(chmod(router.path("tmp").c_str(), 01777), 0);
        fs::create_directories(root_only);
        ASSERT_EQ(chmod(root_only.c_str(), 0700), 0);
    }

    const std::string planted = router.path("tmp/logs");
    const std::string root_only = router.path("root-only");
};

TEST_F(PlantedLogFolder, StoresNothingThroughItAndKeepsEveryRecordInTheLogFile) {
    const auto link_to_root_only = [this] { fs::create_symlink(root_only, planted); };
    const struct {
        const char* what;
        std::string storage;
        std::function<void()> plant;
        std::string untouched;  // the folder that the planted path leads into
    } rows[] = {
        {"a link on the way, then a folder to make", planted + "/sub/", link_to_root_only,
         root_only},
        {"a link on the way, then \".\"", planted + "/.", link_to_root_only, root_only},
        {"another user's folder in a folder open to all", planted + "/sub/",
         [this] {
             fs::create_directories(planted);
             ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
         },
         planted},
    };
    for (const auto& row : rows) {
        if (geteuid() != 0 && row.untouched == planted) {
            std::cout << "skipped \"" << row.what << "\": it needs root to give a folder away\n";
            continue;
        }
        fs::remove_all(planted);
        row.plant();
        router.set_nvram("qvagent_log_storage_location", row.storage);
        serve();
        EXPECT_EQ(expect_nothing_lost_or_reached(row.untouched, row.what), 0) << row.what;
        EXPECT_NE(
            read_file(log_file).find("error: The log file " + log_file + " stays where it is"),
            std::string::npos)
            << row.what;
    }
}

}  // namespace
