// Uploads through the stand-in host, which takes them as a CGI program does.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_router.h"

namespace {

const std::string type = "multipart/form-data; boundary=xyz";

std::string body(const std::string& folder) {
    return "--xyz\r\nContent-Disposition: form-data; name=\"path\"\r\n\r\n" + folder +
           "/\r\n--xyz\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\n"
           "\r\nfirst line\r\nsecond line\r\n--xyz--\r\n";
}

using Upload = ScratchRouterTest;

TEST_F(Upload, WritesTheBodyOfTheGivenLengthIntoTheShares) {
    const std::string text = body(router.volume(1) + "/public");
    const HostRun run =
        run_host({"upload"}, text + "left unread",
                 {{"CONTENT_TYPE", type}, {"CONTENT_LENGTH", std::to_string(text.size())}});
    EXPECT_EQ(exit_code(run.status), 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(tree_contents(router.volume(1) + "/public"),
              (std::map<std::string, std::string>{{"a.txt", "file: first line\r\nsecond line"}}));
}

struct RefusedUpload {
    const char* name;
    std::map<std::string, std::string> env;
    std::string err;
};

void PrintTo(const RefusedUpload& c, std::ostream* out) { *out << c.name; }

class RefusedUploads : public ScratchRouterTest,
                       public ::testing::WithParamInterface<RefusedUpload> {};

TEST_P(RefusedUploads, ReadNothingAndSayWhy) {
    const HostRun run = run_host({"upload"}, body(router.volume(1) + "/public"), GetParam().env);
    EXPECT_EQ(exit_code(run.status), 2);
    EXPECT_EQ(run.err, "qvagentd: upload: " + GetParam().err + " (try qvagentd --help)\n");
    EXPECT_TRUE(tree_contents(router.volume(1) + "/public").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Host, RefusedUploads,
    ::testing::Values(
        RefusedUpload{"NoContentType", {{"CONTENT_LENGTH", "10"}}, "CONTENT_TYPE is not set"},
        RefusedUpload{"NoLength", {{"CONTENT_TYPE", type}}, "CONTENT_LENGTH is no byte count"},
        RefusedUpload{"NegativeLength",
                      {{"CONTENT_TYPE", type}, {"CONTENT_LENGTH", "-1"}},
                      "CONTENT_LENGTH is no byte count"},
        RefusedUpload{"LengthWithAUnit",
                      {{"CONTENT_TYPE", type}, {"CONTENT_LENGTH", "10k"}},
                      "CONTENT_LENGTH is no byte count"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
