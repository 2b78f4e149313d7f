// The "fs" command's file check, download start and caller check, against the stand-in router.

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>

#include "tests/CmdHandlers/command_requests.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_router.h"

namespace {

namespace fs = boost::filesystem;
const std::string alice = "alice:password";

class FsCommand : public ScratchRouterTest {
  protected:
    std::string music(const std::string& name) const { return router.volume(0) + "/music/" + name; }
    void write(const std::string& path, const std::string& content) const {
        fs::ofstream(path, std::ios::binary) << content;
    }
    std::vector<std::string> check(const std::string& path) const {
        const auto transaction = local_request({"validatefile", path});
        run_command("fs", *transaction);
        EXPECT_EQ(transaction->getCode(), CODE_FAILED) << path;
        EXPECT_EQ(transaction->getMethod(), "sendstat");
        EXPECT_NE(transaction->getResponse().find("<body type=\"jobstat\">"), std::string::npos);
        return responses(*transaction);
    }
    std::string downloads() const { return router.state("downloader.log"); }
};

TEST_F(FsCommand, TellsTheSizeOfAFileOnAUsbVolume) {
    write(music("song.mp3"), "12345");
    using answer = std::vector<std::string>;
    EXPECT_EQ(check(music("song.mp3")), (answer{"5", "filesystem command failed"}));
    std::string doubled = " /" + music("song.mp3") + "\t";
    doubled.replace(doubled.find("/music/"), 7, "//music///");
    EXPECT_EQ(check(doubled), (answer{"5", "filesystem command failed"}));
}

TEST_F(FsCommand, TellsTheFullSizeOfAFileAbove4GiB) {
    fs::ofstream(music("big.bin")).close();
    fs::resize_file(music("big.bin"), 5ull << 30);
    EXPECT_EQ(check(music("big.bin")).front(), "5368709120");
}

TEST_F(FsCommand, FindsNoFileOutsideTheShares) {
    const std::string found_nothing = "Cannot find file!";
    fs::create_symlink(router.path("router/users"), music("users"));
    const std::string loose = router.volume(0) + "/loose.bin";
    write(loose, "on the volume, in no share");
    fs::create_symlink(loose, music("loose.bin"));
    for (const auto& path : {music("missing"), router.path("router/users"), music("users"), loose,
                             music("loose.bin"), music("../loose.bin"), std::string("")}) {
        EXPECT_EQ(check(path), std::vector<std::string>{found_nothing}) << path;
    }
}

TEST_F(FsCommand, ListsTheSharesOnceForAFileCheck) {
    write(music("song.mp3"), "12345");
    router.count_runs_of("nasctl_shares");
    EXPECT_EQ(check(music("song.mp3")).front(), "5");
    EXPECT_EQ(router.runs_of("nasctl_shares"), 1u);
}

TEST_F(FsCommand, AnswersAFileCheckThatCannotStat) {
    write(music("empty"), "");
    for (const auto& path : {music("empty"), router.volume(0) + "/music"}) {
        const auto answer = check(path);
        ASSERT_EQ(answer.size(), 1u) << path;
        EXPECT_EQ(answer.front().rfind("Cannot stat file ", 0), 0u) << answer.front();
    }
}

TEST_F(FsCommand, StartsTheDownloaderWithTheFieldsJoined) {
    const auto transaction = local_request({"download", "x", "y", " p3 ", "p4\t", " p5", " p6 "});
    run_command("fs", *transaction);
    EXPECT_EQ(transaction->getCode(), CODE_NOREPLY);
    EXPECT_EQ(transaction->getMethod(), "downloadstream");
    EXPECT_EQ(responses(*transaction), std::vector<std::string>{"ok"});
    EXPECT_EQ(downloads(), ": p6 :p3:p4:p5\n");
}

TEST_F(FsCommand, HandsARemoteDownloadItsClosingFieldsAsTheyAre) {
    const auto transaction = remote_request("fs", "g7", {"download", "x", "y", "p3", "p4"}, alice);
    run_command("fs", *transaction);
    EXPECT_EQ(transaction->getCode(), CODE_NOREPLY);
    EXPECT_EQ(downloads(), "g7:" + b64("http://127.0.0.1:9/reply") + ":p3:p4:" + b64(alice) + "\n");
}

TEST_F(FsCommand, StartsNoDownloaderWithoutItsFieldsOrForAnOptionLikeGuid) {
    const auto missing = local_request({"download", "x", "y", "p3", "p4"});
    run_command("fs", *missing);
    EXPECT_EQ(missing->getCode(), CODE_NOREPLY);
    EXPECT_EQ(responses(*missing), std::vector<std::string>{"getRequestParam(1,2,3) failed"});

    const auto option = remote_request("fs", "-o", {"download", "x", "y", "a", "b", "c"}, alice);
    run_command("fs", *option);
    EXPECT_EQ(option->getCode(), CODE_FAILED);
    EXPECT_EQ(downloads(), "");
}

struct CallerCase {
    const char* name;
    std::string auth;
    std::string refusal;
};

class RemoteFsCaller : public testing::WithParamInterface<CallerCase>, public FsCommand {};

TEST_P(RemoteFsCaller, IsRefusedUnlessAuthenticated) {
    write(music("song.mp3"), "12345");
    const auto transaction = remote_request(
        "fs", "g1", {"download", music("song.mp3"), "a", "b", "c", "d"}, GetParam().auth);
    run_command("fs", *transaction);
    EXPECT_EQ(transaction->getCode(), CODE_FAILED);
    EXPECT_EQ(responses(*transaction), std::vector<std::string>{GetParam().refusal});
    EXPECT_EQ(downloads(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Callers, RemoteFsCaller,
    testing::Values(CallerCase{"NoAuthInfo", "",
                               "Cannot authentificate user! No auth credentials."},
                    CallerCase{"NoColon", "alice",
                               "Cannot authentificate user! Auth information in wrong format."},
                    CallerCase{"WrongPassword", "alice:test",
                               "Cannot authentificate user! User is not registered."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FsCommand, NamesAnUnknownOperationOrAMissingOne) {
    for (const std::string word : {"Upload", "validateFile", "upload "}) {
        const auto transaction = local_request({word, music("x")});
        run_command("fs", *transaction);
        EXPECT_EQ(transaction->getCode(), CODE_FAILED);
        EXPECT_EQ(responses(*transaction), std::vector<std::string>{"operation unknown: " + word});
    }
    const auto none = local_request({});
    run_command("fs", *none);
    EXPECT_EQ(responses(*none), std::vector<std::string>{"fscmd: getRequestParam(0) failed"});
}

TEST_F(FsCommand, RecordsEachStepAndOutcome) {
    write(music("song.mp3"), "12345");
    write(music("empty"), "");
    fs::ofstream(router.path("outside.txt")) << "x";
    const std::string song = music("song.mp3"), empty = music("empty");
    const std::string missing = music("missing"), outside = router.path("outside.txt");
    const struct {
        std::vector<std::string> params;
        std::vector<std::string> records;  // in this order, others between them
    } rows[] = {
        {{"validatefile", song},
         {"fscmd:operation=validatefile", "fscmd: file validate operation",
          "Initial file name : " + song, song + " : " + std::to_string(song.size()),
          "fscmd: response: filesystem command failed"}},
        {{"validatefile", missing}, {"No file found " + missing}},
        {{"validatefile", empty}, {"fscmd: cannot stat file" + empty}},
        {{"validatefile"}, {"fscmd: cannot get filepath from request"}},
        {{"upload"}, {"<fscmd::execute> [upload] getRequestParam(1) failed"}},
        {{"upload", missing},
         {"fscmd: upload outfilename=" + missing,
          "<fscmd::execute> path doesn't exist: " + missing}},
        {{"upload", outside},
         {"Cannot upload file - path " + outside + " has no read permissions"}},
        {{"download", "x", "y", "p3", "p4"},
         {"fscmd: download stream operation",
          "<fscmd::execute> [download] getRequestParam(1,2,3) failed",
          "fscmd: response: getRequestParam(1,2,3) failed"}},
        {{"download", "x", "y", "p3", "p4", "p5"},
         {"run string is " + router.path("opt/qvagent/downloader") + " \"::p3:p4:p5\"",
          "fscmd: response: ok"}},
        {{"Upload"}, {"<fscmd::execute> unknown operationUpload"}},
        {{}, {"<fscmd::execute> getRequestParam(0) failed"}},
    };
    for (const auto& row : rows) {
        const LogRecords records;
        run_command("fs", *local_request(row.params));
        EXPECT_TRUE(records.in_order(row.records)) << records.text();
    }
}

}  // namespace
