#include "device/files/free_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <string>
#include <vector>

#include "core/unique_fd.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = boost::filesystem;

void make_file(const std::string& path) { std::ofstream(path) << "x"; }

HVS::unique_fd open_folder(const std::string& path) {
    return HVS::unique_fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

TEST(FreeName, NumbersTakenNamesBesideThemByTheirScheme) {
    const struct {
        std::vector<const char*> taken;
        const char* wanted;
        bool is_folder;
        const char* expected;
    } rows[] = {
        {{}, "report.pdf", false, "report.pdf"},
        {{"Photos"}, "Photos", true, "Photos (1)"},
        {{"Photos.2019"}, "Photos.2019", true, "Photos.2019 (1)"},
        {{"Photos.2019"}, "Photos.2019", false, "Photos (1).2019"},
        {{"report.pdf"}, "report.pdf", false, "report (1).pdf"},
        {{"archive.tar.gz"}, "archive.tar.gz", false, "archive.tar (1).gz"},
        {{"README"}, "README", false, "README (1)"},
        {{".profile"}, ".profile", false, " (1).profile"},
        {{"a.txt", "a (1).txt", "a (2).txt"}, "a.txt", false, "a (3).txt"},
        {{"a.txt", "a (2).txt"}, "a.txt", false, "a (1).txt"},
        {{"a"}, "a/", true, "a (1)"},
        {{"a", "a (1)"}, "a//", true, "a (2)"},
        {{"a"}, "a/", false, "a (1)"},
    };
    for (const auto& row : rows) {
        ScratchFolder scratch;
        for (const char* name : row.taken) make_file(scratch / name);
        const HVS::unique_fd folder = open_folder(scratch.path());
        EXPECT_EQ(HVS::free_path_in(folder.get(), scratch / row.wanted, row.is_folder).string(),
                  scratch / row.expected)
            << row.wanted;
    }
}

TEST(FreeName, CountsADanglingLinkAsTaken) {
    ScratchFolder scratch;
    fs::create_symlink(scratch / "nowhere", scratch / "link");
    const HVS::unique_fd folder = open_folder(scratch.path());
    EXPECT_EQ(HVS::free_path_in(folder.get(), scratch / "link", false).string(),
              scratch / "link (1)");
}

// An operation's later searches for one name go on where the last stopped, but give out a name
// only once they have looked at it: one not made after all is given again, and one taken
// meanwhile is passed over.
TEST(FreeName, GoesOnWhereTheOperationsLastSearchStopped) {
    ScratchFolder scratch;
    const HVS::unique_fd folder = open_folder(scratch.path());
    ASSERT_TRUE(folder.valid());
    HVS::free_name_memory memory;
    const auto next = [&] {
        return HVS::free_path_in(folder.get(), scratch / "a.txt", false, &memory).string();
    };
    EXPECT_EQ(next(), scratch / "a.txt");
    make_file(scratch / "a.txt");
    make_file(scratch / "a (1).txt");
    EXPECT_EQ(next(), scratch / "a (2).txt");
    EXPECT_EQ(next(), scratch / "a (2).txt");
    make_file(scratch / "a (2).txt");
    make_file(scratch / "a (3).txt");
    fs::remove(scratch / "a (1).txt");
    EXPECT_EQ(next(), scratch / "a (4).txt");
    EXPECT_EQ(HVS::free_path_in(folder.get(), scratch / "a.txt", true, &memory).string(),
              scratch / "a.txt (1)");
}

}  // namespace
