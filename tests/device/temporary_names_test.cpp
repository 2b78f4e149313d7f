#include "device/files/temporary_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <map>
#include <string>
#include <vector>

#include "core/unique_fd.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = boost::filesystem;
using tree = std::map<std::string, std::string>;

std::string own_temporary(const std::string& final_name) {
    std::error_code failure;
    const std::string name = HVS::temporary_name(final_name, failure);
    EXPECT_FALSE(failure) << failure.message();
    return name;
}

// The fields of a temporary name between its dashes: 1 the boot, 2 the process id, 3 the start
// time, then the rest.
std::vector<std::string> fields_of(const std::string& name) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t dash = name.find('-', at);
        fields.push_back(name.substr(at, dash - at));
        at = dash + 1;
    }
    fields.push_back(name.substr(at));
    return fields;
}

// `name` with its field `index` replaced.
std::string with_field(const std::string& name, int index, const std::string& value) {
    std::vector<std::string> fields = fields_of(name);
    fields[index] = value;
    std::string joined = fields[0];
    for (std::size_t i = 1; i < fields.size(); ++i) joined += "-" + fields[i];
    return joined;
}

// The id of a process that has ended and been reaped.
std::string ended_process() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return std::to_string(child);
}

TEST(TemporaryNames, AreStaleOnlyWhenTheirMakerIsGone) {
    const std::string own = own_temporary("song.bin");
    EXPECT_EQ(own.rfind(".qvagent-", 0), 0u) << own;
    EXPECT_NE(own.find(".song.bin"), std::string::npos) << own;
    std::string boot = fields_of(own)[1];
    boot[0] = boot[0] == '0' ? '1' : '0';
    const std::string later_start = std::to_string(std::stoull(fields_of(own)[3]) + 1);
    const struct {
        std::string name;
        bool stale;
    } rows[] = {
        {own, false},
        {with_field(own, 2, ended_process()), true},
        {with_field(own, 3, later_start), true},
        {with_field(own, 1, boot), true},
        // What the agent did not make so is never taken for a temporary.
        {".song.bin.Ab3xYz", false},
        {".qvagent-notes.txt", false},
        {"qvagent-" + own.substr(9), false},
        {with_field(own, 2, "12x"), false},
        {with_field(own, 1, "1f0c9a2"), false},
        {".qvagent-claim-" + own.substr(9), false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(HVS::is_stale_temporary(row.name), row.stale) << row.name;
}

TEST(TemporaryNames, KeepTheStartOfALongNameWithinTheLongestName) {
    const std::string name = own_temporary(std::string(300, 'a'));
    EXPECT_LE(name.size(), 255u);
    EXPECT_TRUE(HVS::is_stale_temporary(with_field(name, 2, ended_process())));
}

// Only what a gone maker left goes: a folder with all it holds, never through a link in it.
TEST(StaleTemporaries, AreRemovedWithWhatTheyHoldAndNothingElseIs) {
    ScratchFolder scratch, outside;
    write_file(outside / "kept", "outside");
    const std::string dead = with_field(own_temporary("song.bin"), 2, ended_process());
    const std::string dead_tree = with_field(own_temporary("tree"), 2, ended_process());
    const std::string live = own_temporary("tune.bin");
    write_file(scratch / dead, "half");
    fs::create_directories(scratch / dead_tree + "/sub");
    write_file(scratch / dead_tree + "/sub/f", "f");
    fs::create_symlink(outside.path(), scratch / dead_tree + "/out");
    write_file(scratch / live, "in work");
    write_file(scratch / "song.bin", "the user's");
    write_file(scratch / ".song.bin.Ab3xYz", "the user's too");

    const HVS::unique_fd folder(::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.valid());
    HVS::remove_stale_temporaries(folder.get(), scratch.path());

    EXPECT_EQ(tree_contents(scratch.path()), (tree{
                                                 {live, "file: in work"},
                                                 {"song.bin", "file: the user's"},
                                                 {".song.bin.Ab3xYz", "file: the user's too"},
                                             }));
    EXPECT_EQ(tree_contents(outside.path()), (tree{{"kept", "file: outside"}}));
}

}  // namespace
