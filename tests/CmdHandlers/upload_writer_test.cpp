// The upload writer against the scratch router: what lands in the shares, byte for byte, and
// what must never land anywhere.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <set>

#include "CmdHandlers/fs_downloader.h"
#include "tests/CmdHandlers/upload_streams.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_modes.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/log_capture.h"
#include "tests/support/remembered_listings.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scratch_router.h"

namespace fs = boost::filesystem;
using namespace upload_streams;
using Tree = std::map<std::string, std::string>;

namespace {

class UploadWriter : public ScratchRouterTest {
  protected:
    std::string music = router.volume(0) + "/music";
    LogRecords records;

    // Clears the share but keeps its folder, so the next upload finds the same target with each
    // name free again.
    void empty_music() {
        for (fs::directory_iterator it(music), end; it != end; ++it) fs::remove_all(it->path());
    }
};

TEST_F(UploadWriter, WritesEachUploadOfANameUnderTheNextFreeName) {
    const std::string bytes = random_bytes(5000) + tricky_bytes();
    const std::string body = stream({path(music + "/"), file("song.mp3", bytes)});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(upload(body), std::vector<int>{int(body.size())});
    EXPECT_EQ(tree_contents(music), (Tree{{"song.mp3", "file: " + bytes},
                                          {"song (1).mp3", "file: " + bytes},
                                          {"song (2).mp3", "file: " + bytes}}));
}

TEST_F(UploadWriter, MakesFilesAndFoldersOnlyTheirOwnerMayWriteUnderTheDaemonsUmask) {
    const daemon_umask open_mask;
    const std::string body = stream({path(music + "/new/deeper/"), file("a.bin", "A"),
                                     zerofile("empty.txt"), emptyfolder(music + "/made/")});
    EXPECT_EQ(upload(body), std::vector<int>{int(body.size())});
    // "/new" is checked too: a folder made on the way to the one asked for gets the same mode.
    for (const char* folder : {"/new", "/new/deeper", "/made"}) {
        EXPECT_EQ(permission_bits(music + folder), 0755u) << folder;
    }
    for (const char* file : {"/new/deeper/a.bin", "/new/deeper/empty.txt"}) {
        EXPECT_EQ(permission_bits(music + file), 0644u) << file;
    }
}

TEST_F(UploadWriter, GivesEachPartItsEffect) {
    // A path or emptyfolder part sets the folder for what follows. Values of `name` are compared
    // with their letter case, so "Path" has no effect, and neither has a part whose name is
    // missing or empty.
    const std::string body = stream({
        path(music + "/new/deeper/"),
        file("a.bin", "A"),
        zerofile("empty.txt"),
        fileinfo("lastmodified=\"1700000000123\""),
        {"form-data; name=\"Path\"", "/ignored/"},
        {"form-data; filename=\"no-name.txt\"", "ignored"},
        {"form-data; name=\"\"", "ignored"},
        emptyfolder(music + "/made/"),
        zerofile("z"),
        path(music + "/made/sub"),
        file("glued.txt", "G"),
    });
    EXPECT_EQ(upload(body), std::vector<int>{int(body.size())});
    // "z" follows the emptyfolder part and lands in made. The last path ends without a slash: its
    // folder is made, but the text is joined to the file name as it stands, giving "subglued.txt".
    EXPECT_EQ(tree_contents(music), (Tree{{"new", "folder"},
                                          {"new/deeper", "folder"},
                                          {"new/deeper/a.bin", "file: A"},
                                          {"new/deeper/empty.txt", "file: "},
                                          {"made", "folder"},
                                          {"made/z", "file: "},
                                          {"made/sub", "folder"},
                                          {"made/subglued.txt", "file: G"}}));
    // The marker is cut to whole seconds: 1700000000123 loses its last three digits.
    EXPECT_EQ(records.count_exact("timestamp is 1700000000"), 1);
}

TEST_F(UploadWriter, ListsTheSharesOnceForAWholeUpload) {
    answer_listings_from_memory(router, router.path("runs"));
    const std::string photos = router.volume(0) + "/photos";
    // The upload of one file sets the measure: the listing runs it leaves in the file are what the
    // long upload below may use as well.
    upload(stream({path(music + "/"), file("one.jpg", "1")}));
    const std::string one_file = read_file(router.path("runs"));
    ASSERT_FALSE(one_file.empty());
    fs::remove(router.path("runs"));

    std::vector<Part> parts = {path(music + "/album/")};
    for (int i = 0; i < 20; ++i) parts.push_back(file("p" + std::to_string(i) + ".jpg", "x"));
    for (const Part& more :
         {zerofile("empty"), emptyfolder(music + "/made/"), zerofile("z"), path(photos + "/"),
          file("other.jpg", "o"), path(music + "/album/"), file("p0.jpg", "again")}) {
        parts.push_back(more);
    }
    const std::string body = stream(parts);
    EXPECT_EQ(upload(body), std::vector<int>{int(body.size())});
    EXPECT_EQ(read_file(router.path("runs")), one_file);
    const Tree landed = tree_contents(music);
    // In music there are one.jpg, album, its 20 files, its empty file, made, made/z and the second
    // p0, which makes 26; other.jpg lies in photos.
    EXPECT_EQ(landed.size(), 26u);
    EXPECT_EQ(landed.at("album/p19.jpg"), "file: x");
    EXPECT_EQ(landed.at("album/p0 (1).jpg"), "file: again");
    EXPECT_EQ(landed.at("made/z"), "file: ");
    EXPECT_EQ(read_file(photos + "/other.jpg"), "o");
}

// The folder that the first file opened is taken away before the second file's part arrives.
struct FolderChange {
    const char* name;
    void (*change)(const std::string& album, const std::string& outside);
    Tree expected;  // in music, a link at the album's place left out
};

// Lets the test framework show a case by its name instead of its bytes.
void PrintTo(const FolderChange& c, std::ostream* out) { *out << c.name; }

class UploadFolderChange : public testing::WithParamInterface<FolderChange>, public UploadWriter {};

TEST_P(UploadFolderChange, PutsTheNextFileInTheShareOnly) {
    ScratchFolder outside;
    const std::string album = music + "/album";
    fs::create_directory(album);
    const std::string first = stream({path(album + "/"), file("a.jpg", "A")});
    // Without its first 12 bytes, "--b0und4ry\r\n", as the first chunk already ends with that
    // delimiter line.
    const std::string second = stream({file("b.jpg", "B")}).substr(12);
    fs_downloader writer(content_type(), 4096);
    // Swaps the closing "--\r\n" for "\r\n", which makes the last delimiter open a further part.
    // It also ends a.jpg, so that file is whole before the folder changes.
    const std::string head = first.substr(0, first.size() - 4) + "\r\n";
    ASSERT_EQ(writer.parse_data(head.data(), int32_t(head.size())), int(head.size()));
    GetParam().change(album, outside.path());
    ASSERT_EQ(writer.parse_data(second.data(), int32_t(second.size())), int(second.size()));
    Tree landed = tree_contents(music);
    if (fs::is_symlink(album)) landed.erase("album");
    EXPECT_EQ(landed, GetParam().expected);
    EXPECT_TRUE(tree_contents(outside.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, UploadFolderChange,
    testing::Values(FolderChange{"Removed",
                                 [](const std::string& album, const std::string&) {
                                     // The folder is made anew for b.jpg; a.jpg went with the old
                                     // one.
                                     fs::remove_all(album);
                                 },
                                 {{"album", "folder"}, {"album/b.jpg", "file: B"}}},
                    FolderChange{"SwappedForALinkOut",
                                 [](const std::string& album, const std::string& outside) {
                                     // b.jpg must turn up neither behind the link nor in the
                                     // renamed folder, where a writer that held on to the old
                                     // folder would put it.
                                     fs::rename(album, album + ".away");
                                     fs::create_symlink(outside, album);
                                 },
                                 {{"album.away", "folder"}, {"album.away/a.jpg", "file: A"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UploadWriter, RecordsEachHeaderParameterFoundAndNoneThatIsMissing) {
    const std::string body = stream({path(music + "/"),
                                     {"form-data; name=\"file\"", "x"},
                                     {"form-data; filename=\"a\"", "x"},
                                     fileinfo("lastmodified=\"1700000000123\"")});
    upload(body);
    std::vector<std::string> seen;
    for (const auto& message : records.messages()) {
        // Other records are dropped and the order is kept, so a missing, added or displaced record
        // of these kinds fails the comparison.
        for (const char* prefix : {"found param", "name found", "cannot find", "Last", "timestamp"})
            if (message.rfind(prefix, 0) == 0) seen.push_back(message);
    }
    // A file part without a file name is reported, while a part without a name just leaves an
    // empty "name found: ".
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "found param : path",
                        "name found: path",
                        "found param : file",
                        "name found: file",
                        "cannot find filename param in file content_disposition",
                        "name found: ",
                        "found param : fileinfo",
                        "name found: fileinfo",
                        "found param : 1700000000123",
                        "Last modified marker: 1700000000123",
                        "timestamp is 1700000000",
                    }));
}

// Every cut of one stream into two chunks, a quarter of the cuts per case.
class UploadCuts : public testing::WithParamInterface<std::size_t>, public UploadWriter {
  protected:
    void SetUp() override { answer_listings_from_memory(router); }
};

TEST_P(UploadCuts, GiveTheSameFilesWhereverTheChunksEnd) {
    const std::string bytes = tricky_bytes();
    const std::string body = stream({path(music + "/"), file("a", bytes), zerofile("z")});
    const Tree expected = {{"a", "file: " + bytes}, {"z", "file: "}};
    // The four cases start at 0 to 3 and step by 4, so together they try each offset once. Offsets
    // 0 and body.size() give an empty chunk, whose result is 0.
    for (std::size_t cut = GetParam(); cut <= body.size(); cut += 4) {
        EXPECT_EQ(upload(body, {cut}), (std::vector<int>{int(cut), int(body.size() - cut)}));
        ASSERT_EQ(tree_contents(music), expected) << "cut at " << cut;
        // Without this the next upload would find its names taken and write "a (1)".
        empty_music();
    }
    std::vector<std::size_t> every_byte;
    for (std::size_t cut = 1; cut < body.size(); ++cut) every_byte.push_back(cut);
    // Cuts at 1 to size - 1 make chunks of one byte each, here with a buffer of one byte.
    upload(body, every_byte, 1);
    EXPECT_EQ(tree_contents(music), expected);
}

// The parser refuses the '"' of the second header's name: the file part's header block never
// ends, so its file is never made, however the stream was cut before that byte.
TEST_P(UploadCuts, MakeNothingOfAPartWhoseHeaderBlockIsRefused) {
    const std::string head = stream({path(music + "/")});
    const std::string body = head.substr(0, head.size() - 4) +
                             "\r\nContent-Disposition: form-data; name=\"file\"; "
                             "filename=\"a.txt\"\r\nContent\"-Type: text/plain\r\n\r\nx";
    const std::size_t refused = body.find("Content\"") + 7;
    for (std::size_t cut = GetParam(); cut <= refused; cut += 4) {
        const std::vector<int> parsed = upload(body, {cut});
        // The second chunk's result counts the bytes before the refused quote: 3 for a cut three
        // bytes ahead of it, 0 for a cut right at it.
        ASSERT_EQ(parsed.back(), cut == refused ? 0 : int(refused - cut)) << "cut at " << cut;
        ASSERT_EQ(tree_contents(music), Tree{}) << "cut at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Quarters, UploadCuts, testing::Range<std::size_t>(0, 4));

TEST_F(UploadWriter, WritesHeldBackBytesThatDoNotFitTheBuffer) {
    // The chunk ends inside what could be a delimiter: the next chunk gives those bytes back.
    const std::string bytes = random_bytes(1000, 3) + "\r\n--b0und" + random_bytes(1000, 4);
    const std::string body = stream({path(music + "/"), file("a.bin", bytes)});
    // 1000 random bytes plus the 9 of "\r\n--b0und": the chunk ends on a possible delimiter start,
    // which is more than the buffer of 4 can hold.
    const std::size_t cut = body.find(bytes) + 1000 + 9;
    EXPECT_EQ(upload(body, {cut}, 4), (std::vector<int>{int(cut), int(body.size() - cut)}));
    EXPECT_EQ(read_file(music + "/a.bin"), bytes);
    EXPECT_TRUE(records.contains("AAA! we will run out of buffer"));
}

TEST_F(UploadWriter, RefusesWhatLiesOutsideTheSharesAndGoesOnWithTheNextParts) {
    write_file(music + "/taken.txt", "old");
    fs::create_directory(music + "/taken");
    // The file before any path part has no folder to go to, and the name with "../../" climbs from
    // music out of the volume. Both are skipped, yet their bytes count as taken.
    const std::string body = stream({
        file("first.txt", "x"),
        path(music + "/"),
        file("../../escape.txt", "x"),
        zerofile("taken.txt"),
        emptyfolder(music + "/taken"),
        zerofile("glued.txt"),
    });
    EXPECT_EQ(upload(body), std::vector<int>{int(body.size())});
    // The existing folder gives way to "taken (1)", but later names are still joined to the text
    // that was sent, so the last file is "takenglued.txt".
    EXPECT_EQ(tree_contents(music), (Tree{{"taken.txt", "file: old"},
                                          {"taken (1).txt", "file: "},
                                          {"taken", "folder"},
                                          {"taken (1)", "folder"},
                                          {"takenglued.txt", "file: "}}));
    EXPECT_FALSE(fs::exists(router.volume(0) + "/../escape.txt"));
    EXPECT_EQ(records.count_exact("path should be before file!"), 1);
    EXPECT_TRUE(records.contains("Cannot download file - path \"" + music +
                                 "/../../escape.txt\" has no read permissions"));
}

struct Framing {
    const char* name;
    std::string content_type;
    std::string disposition;
};

void PrintTo(const Framing& c, std::ostream* out) { *out << c.name; }

class UploadFraming : public testing::WithParamInterface<Framing>, public UploadWriter {};

TEST_P(UploadFraming, WritesTheFileOfAValidRequest) {
    const std::string body = stream({path(music + "/"), {GetParam().disposition, "data"}});
    EXPECT_EQ(upload(body, {}, 0, GetParam().content_type), std::vector<int>{int(body.size())});
    EXPECT_EQ(tree_contents(music), (Tree{{"a.txt", "file: data"}}));
}

const std::string plain = "form-data; name=\"file\"; filename=\"a.txt\"";

// With the file name first, a plain search for "name=" would hit the end of "filename=" and take
// a.txt for the part's name. Parameter names match without regard to letter case, unlike the part
// names they hold.
INSTANTIATE_TEST_SUITE_P(
    Framings, UploadFraming,
    testing::Values(Framing{"QuotedBoundary", "multipart/form-data; boundary=\"b0und4ry\"", plain},
                    Framing{"BoundaryWithFurtherParameters",
                            "multipart/form-data; boundary=b0und4ry; charset=utf-8", plain},
                    Framing{"FilenameBeforeName", content_type(),
                            "form-data; filename=\"a.txt\"; name=\"file\""},
                    Framing{"NameInOtherLetterCase", content_type(),
                            "form-data; NAME=\"file\"; FileName=\"a.txt\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UploadWriter, ReadsNothingAsCommandsAfterARefusedByte) {
    const std::string head = stream({path(music + "/")});
    // The digit in the header name is the byte refused. It ends the first chunk, so the result is
    // one less than the chunk's size.
    const std::string first = head.substr(0, head.size() - 4) + "\r\nX1";
    // Taken as the rest of the header, this leads to a well-formed zerofile part. The refusal has
    // to last beyond its own chunk: the answer is -1 and evil.txt is not made.
    const std::string second =
        ": v\r\nContent-Disposition: form-data; name=\"zerofile\"\r\n\r\nevil.txt\r\n--b0und4ry--";
    EXPECT_EQ(upload(first + second, {first.size()}),
              (std::vector<int>{int(first.size() - 1), -1}));
    EXPECT_TRUE(tree_contents(music).empty());
    EXPECT_TRUE(records.contains("Stop uploading."));
}

TEST_F(UploadWriter, WritesNothingMoreAfterALostWriteAndLeavesNoHalfFile) {
    const std::string body =
        stream({path(music + "/"), file("big.bin", random_bytes(20000)), zerofile("after.txt")});
    std::vector<int> results;
    // Three cuts give four chunks: the first puts less than 3000 bytes in the file, the second
    // would take it past 4096 and fails, and the two after it are answered with -1 as well. The
    // comparison is made while the limit holds.
    EXPECT_TRUE(run_with_file_size_limit(4096, [&] {
        results = upload(body, {3000, 9000, 15000});
        return results == std::vector<int>{3000, -1, -1, -1};
    }));
    EXPECT_FALSE(fs::exists(music + "/after.txt"));
    EXPECT_FALSE(fs::exists(music + "/big.bin"));
}

TEST_F(UploadWriter, WritesNothingMoreAfterACaughtError) {
    // A regular file stands where the path part needs a folder, so plain/sub cannot be made.
    write_file(music + "/plain", "");
    const std::string first = stream({path(music + "/plain/sub/"), file("a.txt", "x")});
    const std::string body =
        first.substr(0, first.size() - 4) + "\r\n" +
        stream({zerofile("x"), path(music + "/"), zerofile("after.txt")}).substr(12);
    // The cut falls two bytes into the part after a.txt, so the error lies in the first chunk and
    // the second holds sound parts. They are refused too, as nothing may be written after a caught
    // error.
    const std::vector<int> results = upload(body, {first.size()});
    EXPECT_EQ(results.back(), -1);
    EXPECT_EQ(tree_contents(music), (Tree{{"plain", "file: "}}));
    EXPECT_TRUE(records.contains("Catch exception: "));
}

TEST_F(UploadWriter, RecordsATargetThatCannotBeOpenedAndGoesOn) {
    const std::string body =
        stream({path(music + "/"), file("missing/a.txt", "x"), zerofile("after.txt")});
    // A slash in a file name makes no folder, unlike a path part, so the open fails. Just that
    // file is lost: its bytes are passed over and after.txt is made.
    EXPECT_EQ(upload(body), std::vector<int>{int(body.size())});
    EXPECT_EQ(tree_contents(music), (Tree{{"after.txt", "file: "}}));
    EXPECT_TRUE(records.contains("Cannot open file \"" + music + "/missing/a.txt\""));
}

TEST_F(UploadWriter, KeepsTheBytesOfAStreamThatEndsInsideAFileAndSaysSo) {
    const std::string body = stream({path(music + "/"), file("cut.txt", "abc\rdef")});
    // Ends the stream right after "abc\rd". The CR could have begun a delimiter until the d ruled
    // that out, and it must not be lost.
    const std::size_t cut = body.find("abc\rd") + 5;
    EXPECT_EQ(upload(body.substr(0, cut)), std::vector<int>{int(cut)});
    // Here the partly written file stays, unlike one whose write failed.
    EXPECT_EQ(read_file(music + "/cut.txt"), "abc\rd");
    EXPECT_TRUE(records.contains("Upload stream ended inside file \"" + music + "/cut.txt\""));
}

TEST_F(UploadWriter, CreatesNoFolderOutsideTheSharesOnTheWayIntoOne) {
    // The text resolves into the share, but making its folders one by one would first create
    // outside/new. The path is refused as a whole, and the file and folder after it come to
    // nothing as well.
    const std::string folder = router.root() + "/outside/new/../../mnt/sda1/music/";
    const std::string body = stream({path(folder), file("a.txt", "x"), emptyfolder(folder + "f")});
    upload(body);
    EXPECT_FALSE(fs::exists(router.root() + "/outside"));
    EXPECT_TRUE(tree_contents(music).empty());
}

TEST_F(UploadWriter, WritesNothingThroughALinkThatLeadsOut) {
    ScratchFolder outside;
    fs::create_symlink(outside.path(), music + "/out");
    // Tries both ways through the link, by the folder of a path or emptyfolder part and by a name
    // that holds the link, for files with bytes and for empty ones.
    const std::string body = stream({path(music + "/out/"), file("a.txt", "x"), zerofile("b.txt"),
                                     emptyfolder(music + "/out/c"), path(music + "/"),
                                     file("out/d.txt", "x"), zerofile("out/e.txt")});
    EXPECT_EQ(upload(body), std::vector<int>{int(body.size())});
    EXPECT_TRUE(tree_contents(outside.path()).empty());
}

struct LongText {
    const char* name;
    Part part;
};

void PrintTo(const LongText& c, std::ostream* out) { *out << c.name; }

class UploadLimit : public testing::WithParamInterface<LongText>, public UploadWriter {};

TEST_P(UploadLimit, RefusesAHeaderOrTextAbove64KiB) {
    // The long part comes first, so the sound ones after it show that the whole stream is given up
    // and not just that part. File bytes have no such limit.
    const std::string body = stream({GetParam().part, path(music + "/"), zerofile("after.txt")});
    EXPECT_EQ(upload(body), std::vector<int>{-1});
    EXPECT_TRUE(tree_contents(music).empty());
    EXPECT_TRUE(records.contains("of more than 65536 bytes. Stop uploading."));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UploadLimit,
    testing::Values(LongText{"Header", {"form-data; x=\"" + std::string(70000, 'a') + "\"", ""}},
                    LongText{"PathText", path("/" + std::string(70000, 'a'))},
                    LongText{"ZerofileText", zerofile(std::string(70000, 'a'))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UploadWriter, GivesConcurrentUploadsOfOneNameNamesOfTheirOwn) {
    constexpr int writers = 6;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < writers; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            // Reading the pipe ends when its last write end is closed, so a child that kept its
            // own copy would wait for ever.
            close(gate[1]);
            char byte;
            (void)!read(gate[0], &byte, 1);  // all start when the gate closes
            const std::string body =
                stream({path(music + "/"), file("same.txt", random_bytes(70000, i + 1))});
            // _exit ends the child at once, so it neither goes on with the parent's loop nor runs
            // its exit handlers. The upload's outcome travels back in the exit status.
            _exit(upload(body) == std::vector<int>{int(body.size())} ? 0 : 1);
        }
        children.push_back(child);
    }
    close(gate[0]);
    close(gate[1]);
    for (const pid_t child : children) {
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Which process gets which name is left to chance, so the contents are compared as a set; the
    // seeds i + 1 make them differ. The count of files shows that none was written over.
    std::set<std::string> expected, landed;
    for (int i = 0; i < writers; ++i) expected.insert("file: " + random_bytes(70000, i + 1));
    for (const auto& [name, content] : tree_contents(music)) landed.insert(content);
    EXPECT_EQ(tree_contents(music).size(), std::size_t(writers));
    EXPECT_EQ(landed, expected);
}

}  // namespace
