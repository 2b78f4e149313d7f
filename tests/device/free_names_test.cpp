#include "device/free_names.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = boost::filesystem;

void make_file(const std::string& path) { std::ofstream(path) << "x"; }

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
        EXPECT_EQ(HVS::get_not_exist_path(scratch / row.wanted, row.is_folder).string(),
                  scratch / row.expected)
            << row.wanted;
    }
}

TEST(FreeName, CountsADanglingLinkAsTaken) {
    ScratchFolder scratch;
    fs::create_symlink(scratch / "nowhere", scratch / "link");
    EXPECT_EQ(HVS::get_not_exist_path(scratch / "link", false).string(), scratch / "link (1)");
}

}  // namespace
