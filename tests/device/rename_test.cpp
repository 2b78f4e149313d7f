/*
 * Checks HVS::rename_file, which takes the path of an entry and a bare new name, inside the
 * folders of the SharedFolders fixture. Refusals are judged by what is on disk as well as by the
 * returned value, so a call that reports failure after changing something still fails the test.
 */
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <string>

#include "device/files/file_operations.h"
#include "tests/device/shared_folders.h"

namespace {

namespace fs = boost::filesystem;

using Rename = SharedFolders;

TEST_F(Rename, GivesTheEntryItsNewNameInItsFolder) {
    write_file(music + "/old.mp3", "song");
    fs::create_directories(music + "/album/disc");
    // Two dots within a name are ordinary characters; only ".." as the whole name means the parent
    // folder.
    EXPECT_TRUE(HVS::rename_file(music + "/old.mp3", "new..mp3"));
    EXPECT_TRUE(HVS::rename_file(music + "/album", "records"));
    // Quotes, markup and a newline must reach the disk byte for byte, neither escaped nor decoded.
    EXPECT_TRUE(HVS::rename_file(music + "/new..mp3", "\"it's\" <b>&amp;\n.mp3"));
    EXPECT_EQ(tree_contents(music), (std::map<std::string, std::string>{
                                        {"records", "folder"},
                                        {"records/disc", "folder"},
                                        {"\"it's\" <b>&amp;\n.mp3", "file: song"},
                                    }));
}

TEST_F(Rename, TakesOnlyTheNameOfOneEntry) {
    using namespace std::string_literals;
    write_file(music + "/old.mp3", "song");
    fs::create_directories(music + "/album/disc");
    const auto before = tree_contents(volume);
    // The s suffix keeps the full length, so "a\0b" arrives with its NUL and the "b" after it,
    // where a plain literal would end at "a".
    for (const std::string& name : {"album/disc/moved.mp3"s, "../photos/old.mp3"s, "/old.mp3"s,
                                    "moved/"s, ".."s, "."s, ""s, "a\0b"s}) {
        EXPECT_FALSE(HVS::rename_file(music + "/old.mp3", name)) << name;
    }
    // The whole volume is compared, since "../photos/old.mp3" would land beside the music folder
    // and not in it.
    EXPECT_EQ(tree_contents(volume), before);
}

TEST_F(Rename, RefusesATakenOrTheSameNameAndChangesNothing) {
    write_file(music + "/a.mp3", "a");
    write_file(music + "/b.mp3", "b");
    fs::create_directory(music + "/folder");
    fs::create_symlink(outside + "/nowhere", music + "/dangling");
    const auto before = tree_contents(music);
    // "a.mp3" is the entry's own name and counts as taken like the others.
    for (const char* taken : {"b.mp3", "folder", "dangling", "a.mp3"}) {
        EXPECT_FALSE(HVS::rename_file(music + "/a.mp3", taken)) << taken;
    }
    EXPECT_EQ(tree_contents(music), before);
    EXPECT_FALSE(fs::exists(outside + "/nowhere"));
}

TEST_F(Rename, ReachesNothingOutsideTheShares) {
    using namespace std::string_literals;
    write_file(music + "/a.mp3", "a");
    write_file(outside + "/secret", "secret");
    fs::create_symlink(outside, music + "/out");
    // The first three rows reach for a file outside by its path, by dots and through a link; the
    // others put a path or a NUL into the new name. Code that stops at the NUL would see only
    // "b.mp3" in the last two.
    const struct {
        std::string old_path;
        std::string new_name;
    } rows[] = {
        {outside + "/secret", "taken.mp3"},
        {music + "/../../../outside/secret", "taken.mp3"},
        {music + "/out/secret", "taken.mp3"},
        {music + "/a.mp3", "../../../outside/a.mp3"},
        {music + "/a.mp3", "out/a.mp3"},
        {music + "/a.mp3", "b.mp3\0/../../../../outside/a.mp3"s},
        {music + "/a.mp3", "b.mp3\0x"s},
    };
    for (const auto& row : rows)
        EXPECT_FALSE(HVS::rename_file(row.old_path, row.new_name)) << row.new_name;
    EXPECT_EQ(read_file(music + "/a.mp3"), "a");
    EXPECT_EQ(tree_contents(outside),
              (std::map<std::string, std::string>{{"secret", "file: secret"}}));
}

}  // namespace
