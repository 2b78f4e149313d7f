// The file commands, each checked by its response and by what it did to the scratch router's
// volumes: music and photos on volume 0, public on volume 1.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "answered_commands.h"
#include "device/shares/shares.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/remembered_listings.h"
#include "tests/support/scratch_router.h"

namespace {

namespace fs = std::filesystem;
using pvl_test::answer;

// The value goes in as it stands, without escaping, so it must already be valid XML text.
std::string parameter(const std::string& name, const std::string& value) {
    return "<p name=\"" + name + "\">" + value + "</p>";
}

// A file command: resource-id and resource-type `word`, one method element per entry of `methods`.
std::string command(const std::string& word, const std::string& method,
                    std::initializer_list<std::string> methods) {
    std::string text =
        "<xs:command id=\"c1\" resource-id=\"" + word + "\" resource-type=\"" + word + "\">";
    // Parameters joined into one string share a method, while separate entries become separate
    // methods: {a + b, c} gives one "m" holding a and b, then one holding c.
    for (const auto& parameters : methods) {
        text += "<m method=\"" + method + "\">" + parameters + "</m>";
    }
    return text + "</xs:command>";
}

// The whole reply of a command that has no result section to show, such as a rename, a removal, a
// copy or a move.
std::string status_response(const std::string& status) {
    return "<xs:response ref-id=\"c1\" status=\"" + status + "\"/>\n";
}

// The response of a command answered on its resource element in the "-s" element.
std::string result_response(const std::string& status, const std::string& word,
                            const std::string& content) {
    // No white space is added around `content`. An element therefore brings its own line break and
    // 12 spaces before it, and a line break and 8 spaces after it, while a CDATA section is passed
    // bare.
    return "<xs:response ref-id=\"c1\" status=\"" + status +
           "\">\n"
           "    <xs:result>\n"
           "        <xs:command-s resource-id=\"" +
           word + "\" resource-type=\"" + word + "\">" + content +
           "</xs:command-s>\n"
           "    </xs:result>\n"
           "</xs:response>\n";
}

// The listing is an XML document carried as text inside the reply, so its line breaks and indents
// are compared byte for byte. `grabs` brings its own final newline, and the blank line between two
// folders.
std::string listing(const std::string& grabs) {
    return "<![CDATA[<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + grabs + "]]>";
}

// The ASSERT leaves only this helper: after a failure the test is marked failed but goes on with
// the old time.
void set_mtime(const std::string& path, std::time_t time) {
    const utimbuf times{time, time};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

// Builds paths inside the two shares. Without a name, `music` and `public_` give the share's
// folder itself, with no slash at its end.
class FileCommandReplies : public ScratchRouterTest {
  protected:
    std::string music(const std::string& name = "") const {
        return router.volume(0) + "/music" + (name.empty() ? "" : "/" + name);
    }
    std::string public_(const std::string& name = "") const {
        return router.volume(1) + "/public" + (name.empty() ? "" : "/" + name);
    }
    std::string grab(const std::string& path) const {
        return command("FSGrabNode", "fs.grab", {parameter("path", path)});
    }
};

TEST_F(FileCommandReplies, ListFoldersInRequestOrderInUtcWithoutHiddenEntries) {
    fs::create_directories(music("a"));
    fs::create_directories(music("b/docs"));
    write_file(music("a/a.txt"), "twelve bytes");
    write_file(music("a/.hidden"), "x");
    fs::create_directories(music("b/.cache"));
    // Times are set after the writing, which would otherwise put the current time back on the
    // file.
    set_mtime(music("a/a.txt"), 0);
    set_mtime(music("b/docs"), 1425737100);
    fs::create_directories(music("empty"));
    // A zone nine hours ahead of UTC makes a local time show: time 0 would read 09:00 instead of
    // 00:00, and 1425737100 would read 23:05 instead of 14:05.
    setenv("TZ", "JST-9", 1);

    const std::string response =
        answer(command("FSGrabNode", "fs.grab",
                       {parameter("path", music("a")) + parameter("attr", "3"),
                        parameter("path", music("b")), parameter("path", music("empty"))}));
    // The zone belongs to the whole process, so it is cleared before later tests can see it.
    unsetenv("TZ");
    EXPECT_EQ(response,
              result_response("success", "FSGrabNode",
                              listing("<fsgrab r=\"" + music("a") + "\">\n" +
                                      "    <i t=\"f\" n=\"a.txt\" s=\"12\" "
                                      "m=\"1970-01-01 00:00\"/>\n"
                                      "</fsgrab>\n\n"
                                      "<fsgrab r=\"" +
                                      music("b") +
                                      "\">\n"
                                      "    <i t=\"d\" n=\"docs\" m=\"2015-03-07 14:05\"/>\n"
                                      "</fsgrab>\n\n"
                                      "<fsgrab r=\"" +
                                      music("empty") + "\"/>\n")));
}

TEST_F(FileCommandReplies, ListAFolderWithOneListingOfTheShares) {
    const std::string runs = router.path("runs");
    answer_listings_from_memory(router, runs);
    // One listing made directly gives the measure: what it leaves in `runs` is what the command
    // below may leave there, and no more.
    HVS::shares::list_share_places();
    const std::string one_listing = read_file(runs);
    // An empty record would make the comparison at the end prove nothing, so the test stops here.
    ASSERT_FALSE(one_listing.empty());
    // Removed so that the record read at the end comes from the command alone.
    fs::remove(runs);
    write_file(music("a.txt"), "x");

    const std::string response = answer(grab(music()));
    EXPECT_NE(response.find("n=\"a.txt\""), std::string::npos) << response;
    EXPECT_EQ(read_file(runs), one_listing);
}

TEST_F(FileCommandReplies, AnswerFailedAndListNothingWhenAFolderCannotBeListed) {
    // The first folder can be listed and the second cannot. The reply holds an empty element, not
    // the half that worked.
    EXPECT_EQ(answer(command("FSGrabNode", "fs.grab",
                             {parameter("path", music()), parameter("path", music("missing"))})),
              result_response("failed", "FSGrabNode", "\n            <FSGrabNode/>\n        "));
}

TEST_F(FileCommandReplies, AnswerFailedWithNothingDoneWhenNoParametersAreValid) {
    // Neither command gets the "path" it works on. The empty element carries no status of its own,
    // unlike the answer to a folder that was refused.
    EXPECT_EQ(answer(command("FSGrabNode", "fs.grab", {parameter("attr", "1")})),
              result_response("failed", "FSGrabNode", "\n            <FSGrabNode/>\n        "));
    EXPECT_EQ(answer(command("FSMkdir", "fs.mkdir", {parameter("width", "1")})),
              result_response("failed", "FSMkdir", "\n            <FSMkdir/>\n        "));
}

TEST_F(FileCommandReplies, RenameWithinTheSharesAndNeverOntoAnotherEntry) {
    write_file(music("old.txt"), "old");
    write_file(music("taken.txt"), "taken");
    const auto rename = [&](const std::string& old_path, const std::string& new_name) {
        return answer(command("FSRename", "fs.rename",
                              {parameter("old-path", old_path) + parameter("new-name", new_name)}));
    };
    // The refused renames come first: the later success also shows that they left old.txt in
    // place.
    EXPECT_EQ(rename(music("old.txt"), "taken.txt"), status_response("failed"));
    EXPECT_EQ(read_file(music("taken.txt")), "taken");
    // From the music folder this name climbs two levels, past the share and past its volume.
    EXPECT_EQ(rename(music("old.txt"), "../../outside.txt"), status_response("failed"));
    EXPECT_EQ(rename(music("old.txt"), "new.txt"), status_response("success"));
    EXPECT_EQ(read_file(music("new.txt")), "old");
    EXPECT_FALSE(fs::exists(music("old.txt")));
    // The source has gone by now, so this fails for want of an entry to rename, not because the
    // new name is taken.
    EXPECT_EQ(rename(music("old.txt"), "again.txt"), status_response("failed"));
}

TEST_F(FileCommandReplies, RemoveAndTellWhetherEveryEntryWent) {
    write_file(music("a.txt"), "a");
    fs::create_directories(music("folder/inner"));
    write_file(music("b.txt"), "b");
    const auto remove = [&](std::initializer_list<std::string> names, const std::string& from) {
        std::string parameters;
        // All names go into one method, since only the first method of a command is carried out.
        for (const auto& name : names) parameters += parameter("file-or-folder", name);
        return answer(command("FSRm", "fs.rm", {parameters + parameter("from-folder", from)}));
    };
    // A name that was never there counts as gone and does not spoil the success. The folder goes
    // together with what it holds.
    EXPECT_EQ(remove({"a.txt", "folder", "never-there"}, music()), status_response("success"));
    EXPECT_FALSE(fs::exists(music("a.txt")));
    EXPECT_FALSE(fs::exists(music("folder")));
    EXPECT_EQ(remove({"b.txt"}, music("missing")), status_response("failed"));
    // One bad name makes the answer "failed", yet b.txt, named before it, is still removed: the
    // command is not all or nothing.
    EXPECT_EQ(remove({"b.txt", "../../../outside"}, music()), status_response("failed"));
    EXPECT_FALSE(fs::exists(music("b.txt")));
}

TEST_F(FileCommandReplies, CopyUnderAFreeNameAndTellAnEntryLeftBehind) {
    write_file(music("song.mp3"), random_bytes(4096));
    write_file(public_("song.mp3"), "already here");
    const std::string copy =
        command("FSCp", "fs.cp",
                {parameter("file-or-folder", "song.mp3") + parameter("from-folder", music()) +
                 parameter("to-folder", public_())});
    EXPECT_EQ(answer(copy), status_response("success"));
    // The taken name gets a number before its extension. Comparing with a second call relies on
    // `random_bytes` giving the same bytes for the same size.
    EXPECT_EQ(read_file(public_("song (1).mp3")), random_bytes(4096));
    EXPECT_EQ(read_file(public_("song.mp3")), "already here");

    // A volume that takes no more than 1 KiB a file cannot hold the copy.
    EXPECT_TRUE(run_with_file_size_limit(1024, [&] {
        // Both "song.mp3" and "song (1).mp3" are taken by now, so this copy would be "song
        // (2).mp3". Its 4096 bytes exceed the limit of 1024, and the part already written must not
        // stay behind.
        return answer(copy) == status_response("failed") && !fs::exists(public_("song (2).mp3"));
    }));
    EXPECT_EQ(read_file(music("song.mp3")), random_bytes(4096));
}

TEST_F(FileCommandReplies, MoveBetweenVolumesAndTellWhenTheSourceIsMissing) {
    write_file(music("song.mp3"), "tune");
    const auto move = [&](const std::string& from) {
        return answer(
            command("FSMv", "fs.mv",
                    {parameter("file-or-folder", "song.mp3") + parameter("from-folder", from) +
                     parameter("to-folder", public_())}));
    };
    // The failing move names a folder that does not exist, so the song stays in music for the move
    // that follows.
    EXPECT_EQ(move(music("missing")), status_response("failed"));
    EXPECT_EQ(move(music()), status_response("success"));
    EXPECT_EQ(read_file(public_("song.mp3")), "tune");
    EXPECT_FALSE(fs::exists(music("song.mp3")));
}

TEST_F(FileCommandReplies, MakeAFolderAndTellOnItsOwnElement) {
    const std::string mkdir = command("FSMkdir", "fs.mkdir", {parameter("path", music("new"))});
    // The outer status tells that the command was answered, and the inner one whether the folder
    // was made. A test of the outer status alone would miss the two refusals below.
    EXPECT_EQ(answer(mkdir),
              result_response("success", "FSMkdir",
                              "\n            <FSMkdir status=\"success\"/>\n        "));
    EXPECT_TRUE(fs::is_directory(music("new")));
    // The same text sent again fails on the inner element because the folder now exists.
    EXPECT_EQ(answer(mkdir),
              result_response("success", "FSMkdir",
                              "\n            <FSMkdir status=\"failed\"/>\n        "));
    // This path lies in the router's own folder but in no share, so nothing may be made there.
    EXPECT_EQ(answer(command("FSMkdir", "fs.mkdir", {parameter("path", router.path("outside"))})),
              result_response("success", "FSMkdir",
                              "\n            <FSMkdir status=\"failed\"/>\n        "));
    EXPECT_FALSE(fs::exists(router.path("outside")));
}

TEST_F(FileCommandReplies, CarryOutOnlyTheFirstEntryOfACommand) {
    write_file(music("a.txt"), "a");
    write_file(music("b.txt"), "b");
    EXPECT_EQ(
        answer(command("FSRm", "fs.rm",
                       {parameter("file-or-folder", "a.txt") + parameter("from-folder", music()),
                        parameter("file-or-folder", "b.txt") + parameter("from-folder", music())})),
        status_response("success"));
    // The answer is "success" although the second entry was passed over, so only the files show
    // what was done.
    EXPECT_FALSE(fs::exists(music("a.txt")));
    EXPECT_TRUE(fs::exists(music("b.txt")));
}

// The commands before and after one that meets a file-system error have done their work, and
// their answers must reach the cloud: only the failing command reads "failed".
TEST_F(FileCommandReplies, FailOnlyTheCommandThatMeetsAFileSystemError) {
    write_file(music("gone.txt"), "g");
    write_file(music("kept.txt"), "k");
    const auto numbered = [](std::string text, const std::string& id) {
        // Replaces the first "c1" together with its quotes, four characters in all. It serves
        // commands and expected responses alike, but the text must hold that id, or `replace`
        // throws.
        return text.replace(text.find("\"c1\""), 4, "\"" + id + "\"");
    };
    // All three commands travel in one transaction, so the answers are compared as a list, in the
    // order of the commands.
    const std::vector<std::string> responses = pvl_test::answer_all(
        numbered(
            command("FSRm", "fs.rm",
                    {parameter("file-or-folder", "gone.txt") + parameter("from-folder", music())}),
            "c1") +
        numbered(command("FSMkdir", "fs.mkdir", {parameter("path", music("missing/new"))}), "c2") +
        numbered(command("FSCp", "fs.cp",
                         {parameter("file-or-folder", "kept.txt") +
                          parameter("from-folder", music()) + parameter("to-folder", public_())}),
                 "c3"));
    EXPECT_EQ(
        responses,
        (std::vector<std::string>{
            numbered(status_response("success"), "c1"),
            numbered(result_response("failed", "FSMkdir", "\n            <FSMkdir/>\n        "),
                     "c2"),
            numbered(status_response("success"), "c3"),
        }));
    EXPECT_FALSE(fs::exists(music("gone.txt")));
    // The parent of the new folder is missing. The command must fail without making the parent on
    // the way.
    EXPECT_FALSE(fs::exists(music("missing")));
    EXPECT_EQ(read_file(public_("kept.txt")), "k");
}

TEST_F(FileCommandReplies, PreviewAsAnEmptySection) {
    write_file(music("a.jpg"), "picture");
    // The file exists and the answer is "success", but the section holds no bytes. The CDATA
    // stands directly inside its element, with no white space around it.
    EXPECT_EQ(answer(command("FSFilePreview", "fs.preview",
                             {parameter("path", music("a.jpg")) + parameter("width", "64")})),
              result_response("success", "FSFilePreview", "<![CDATA[]]>"));
}

}  // namespace
