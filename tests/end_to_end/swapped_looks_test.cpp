// A file check and a folder listing through the stand-in host while a share user swaps a folder or
// an entry of a share for a link out of the shares: at each look the host takes at the name in
// turn, and from a thread that keeps swapping while the host answers again and again. Neither
// tells anything of what lies outside.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <string>
#include <vector>

#include "folder_swapper.h"
#include "host_process.h"
#include "swapping_library.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_router.h"

namespace {

namespace fs = boost::filesystem;

class SwappedLooks : public ScratchRouterTest {
  protected:
    void SetUp() override {
        if (const auto why = swapping_library_unavailable()) GTEST_SKIP() << *why;
        fs::create_directories(outside + "/dir");
        write_file(outside + "/secret", "secret");  // the one file of 6 bytes
        write_file(music + "/a.txt", "a");
        fs::create_directories(victim + "/sub");
        write_file(victim + "/secret", "the share's own");
    }

    // Runs the host with `args`, the entry `swapped` put aside for a link to `target` at the
    // look at its name that comes after `skip` of them. False when the host took fewer looks.
    bool run_swapped(const std::vector<std::string>& args, const std::string& swapped,
                     const std::string& target, int skip, HostRun& run) const {
        if (fs::exists(swapped + ".away")) {  // the swap of the run before
            fs::remove(swapped);
            fs::rename(swapped + ".away", swapped);
        }
        run = run_host(args, "",
                       {{"LD_PRELOAD", SWAP_ON_USE},
                        {"SWAP_EVERY_LOOK", "1"},
                        {"SWAP_NAME", fs::path(swapped).filename().string()},
                        {"SWAP_SKIP", std::to_string(skip)},
                        {"SWAP_PATH", swapped},
                        {"SWAP_TARGET", target}});
        EXPECT_EQ(run.err.find("swap_on_use"), std::string::npos) << run.err;
        return fs::exists(swapped + ".away");
    }

    // Runs `args` with the swap at each look in turn, and hands each answer to `check`.
    template <typename Check>
    void at_each_look(const std::vector<std::string>& args, const std::string& swapped,
                      const std::string& target, Check check) const {
        int skip = 0;
        for (HostRun run; skip < 100 && run_swapped(args, swapped, target, skip, run); ++skip) {
            check(run, skip);
        }
        EXPECT_GT(skip, 0) << swapped << ": no swap happened";
        EXPECT_LT(skip, 100) << swapped << ": the looks did not end";
    }

    // Runs `args` again and again while a thread swaps `swapped` for a link to `target`.
    template <typename Check>
    void racing(const std::vector<std::string>& args, const std::string& swapped,
                const std::string& target, Check check) const {
        FolderSwapper swapper(swapped, target, swap_mode::rename_and_link);
        const int runs = race([&](int run) { check(run_host(args), run); });
        EXPECT_TRUE(swapper.stop()) << swapped << ": the swaps failed";
        RecordProperty("tries", runs);
        RecordProperty("swaps", static_cast<int>(swapper.swaps()));
    }

    const std::string music = router.volume(0) + "/music";
    const std::string victim = music + "/victim";
    const std::string outside = router.path("outside");
};

// The folder on the way swapped for a link to the folder outside, and the file itself for a link
// to the file outside.
struct swap_row {
    std::string swapped, target;
};

// A file check of victim/secret, and what it may answer: the share's own size or nothing found.
struct file_check {
    std::vector<std::string> args;
    std::vector<swap_row> swaps;
    void expect_told_nothing_outside(const HostRun& run, const std::string& where) const {
        EXPECT_TRUE(run.out == "15\n" || run.out == "Cannot find file!\n")
            << where << ": " << run.out;
    }
};

file_check file_check_of(const std::string& victim, const std::string& outside) {
    return {{"local", "fs", "validatefile", victim + "/secret"},
            {{victim, outside}, {victim + "/secret", outside + "/secret"}}};
}

TEST_F(SwappedLooks, AFileCheckTellsNothingOfWhatLiesOutsideAtAnyLook) {
    const file_check check = file_check_of(victim, outside);
    for (const auto& [swapped, target] : check.swaps) {
        at_each_look(check.args, swapped, target, [&](const HostRun& run, int skip) {
            check.expect_told_nothing_outside(run, swapped + " at look " + std::to_string(skip));
        });
    }
}

TEST_F(SwappedLooks, AFileCheckTellsNothingOfWhatLiesOutsideWhileAThreadSwaps) {
    const file_check check = file_check_of(victim, outside);
    for (const auto& [swapped, target] : check.swaps) {
        racing(check.args, swapped, target, [&](const HostRun& run, int tries) {
            check.expect_told_nothing_outside(run, swapped + " at try " + std::to_string(tries));
        });
    }
}

// A local PVL document that lists `folder` `times` times.
std::vector<std::string> listings(const std::string& folder, int times) {
    std::string text = R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device"><xs:transaction id="t">)";
    for (int id = 0; id < times; ++id) {
        text += "<xs:command id=\"c" + std::to_string(id) +
                "\" resource-id=\"FSGrabNode\" resource-type=\"FSGrabNode\"><m "
                "method=\"fs.grab\"><p name=\"path\">" +
                folder + "</p></m></xs:command>";
    }
    return {"local", "pvl", "0", text + "</xs:transaction></r>"};
}

// An entry of the listed folder swapped for a link to the file outside, which no listing may show
// (it alone is 6 bytes long).
void expect_nothing_outside_listed(const HostRun& run, const std::string& where) {
    EXPECT_NE(run.out.find("<i "), std::string::npos) << where << ": nothing listed\n" << run.out;
    EXPECT_EQ(run.out.find("s=\"6\""), std::string::npos) << where << "\n" << run.out;
}

TEST_F(SwappedLooks, AListingShowsNothingOfWhatLiesOutsideAtAnyLook) {
    for (const auto& [listed, swapped] :
         {std::pair{music, victim}, std::pair{victim, victim + "/secret"}}) {
        at_each_look(
            listings(listed, 1), swapped, outside + "/secret", [&](const HostRun& run, int skip) {
                expect_nothing_outside_listed(run, swapped + " at look " + std::to_string(skip));
            });
    }
}

TEST_F(SwappedLooks, AListingShowsNothingOfWhatLiesOutsideWhileAThreadSwaps) {
    for (const auto& [listed, swapped] :
         {std::pair{music, victim}, std::pair{victim, victim + "/secret"}}) {
        racing(listings(listed, 20), swapped, outside + "/secret",
               [&](const HostRun& run, int tries) {
                   expect_nothing_outside_listed(run, swapped + " at try " + std::to_string(tries));
               });
    }
}

}  // namespace
