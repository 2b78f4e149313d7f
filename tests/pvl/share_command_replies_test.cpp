// The share commands, each checked by its response and by the shares the router's tool then
// keeps. The scratch router starts with music and photos on volume 0 (usb0) and public on volume
// 1 (usb1); owner is the registration owner, alice is user 101 and bob user 102.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "answered_commands.h"
#include "tests/support/scratch_router.h"

namespace {

using pvl_test::answer;

// The response of a share command whose answer is the prepared "Shares" element.
std::string response(const std::string& status, const std::string& command,
                     const std::string& type) {
    return "<xs:response ref-id=\"c1\" status=\"" + status +
           "\">\n"
           "    <xs:result>\n"
           "        <" +
           command + "-s resource-id=\"Shares\" resource-type=\"" + type +
           "\">\n"
           "            <Shares/>\n"
           "        </" +
           command +
           "-s>\n"
           "    </xs:result>\n"
           "</xs:response>\n";
}

std::string add(const std::string& collection_content) {
    return R"(<xs:add id="c1" c-resource-id="Shares" resource-type="Share"><Share_Collection>)" +
           collection_content + "</Share_Collection></xs:add>";
}

std::string new_share(const std::string& name, const std::string& volume) {
    return "<Share><Property_List><Volume_Id>" + volume + "</Volume_Id><Share_Name>" + name +
           "</Share_Name></Property_List><Protocol_List><cifs><User_List><User>"
           "<User_Id>101</User_Id><Access>ReadWrite</Access></User></User_List></cifs>"
           "</Protocol_List></Share>";
}

std::string edit(const std::string& collection_content) {
    return R"(<xs:set id="c1" resource-id="Shares" resource-type="Share_Collection">)"
           "<Share_Collection>" +
           collection_content + "</Share_Collection></xs:set>";
}

std::string remove(const std::string& name) {
    return R"(<xs:delete id="c1" c-resource-id="Shares" resource-type="Share" resource-id=")" +
           name + R"("/>)";
}

// A cifs access list that lets alice read and nobody else in.
const std::string alice_reads =
    "<Protocol_List><cifs><User_List><User><User_Id>101</User_Id><Access>ReadOnly</Access>"
    "</User></User_List></cifs></Protocol_List>";

class ShareCommandReplies : public ScratchRouterTest {
  protected:
    // The tool's line of the share `name`: number, name, path, then the cifs, http and afp lists.
    std::string line_of(const std::string& name) const {
        const std::string shares = router.state("shares");
        const std::string key = "\t" + name + "\t";
        const auto start = shares.find(key);
        if (start == std::string::npos) return "";
        const auto line_start = shares.rfind('\n', start);
        const auto begin = line_start == std::string::npos ? 0 : line_start + 1;
        return shares.substr(begin, shares.find('\n', start) - begin);
    }
    std::string cifs_of(const std::string& name) const {
        std::string line = line_of(name);
        for (int field = 0; field < 3; ++field) line.erase(0, line.find('\t') + 1);
        return line.substr(0, line.find('\t'));
    }
};

TEST_F(ShareCommandReplies, AddEveryShareAndAnswerFailedWhenOneIsRefused) {
    EXPECT_EQ(answer(add(new_share("lost", "usb9") + new_share("films", "usb1"))),
              response("failed", "xs:add", "Share"));
    EXPECT_EQ(line_of("lost"), "");
    EXPECT_EQ(cifs_of("films"), "alice:alice");
    EXPECT_TRUE(std::filesystem::is_directory(router.volume(1) + "/films"));

    EXPECT_EQ(answer(add(new_share("books", "usb0"))), response("success", "xs:add", "Share"));
    EXPECT_EQ(cifs_of("books"), "alice:alice");
}

TEST_F(ShareCommandReplies, DeleteAShareAndAnswerFailedForOneThatIsNotThere) {
    EXPECT_EQ(answer(remove("photos")), response("success", "xs:delete", "Share"));
    EXPECT_EQ(line_of("photos"), "");
    EXPECT_TRUE(std::filesystem::is_directory(router.volume(0) + "/photos"));
    EXPECT_EQ(answer(remove("photos")), response("failed", "xs:delete", "Share"));
    EXPECT_NE(line_of("music"), "");
}

TEST_F(ShareCommandReplies, EditEveryShareAndAnswerFailedWhenOneIsUnknown) {
    EXPECT_EQ(answer(edit("<Share id=\"nothing\">" + alice_reads + "</Share><Share id=\"music\">" +
                          alice_reads + "</Share>")),
              response("failed", "xs:set", "Share_Collection"));
    EXPECT_EQ(cifs_of("music"), "alice:");
    EXPECT_EQ(answer(edit("<Share id=\"photos\">" + alice_reads + "</Share>")),
              response("success", "xs:set", "Share_Collection"));
    EXPECT_EQ(cifs_of("photos"), "alice:");
}

TEST_F(ShareCommandReplies, EditOnlyTheSharesOfTheFirstCollection) {
    const std::string photos_before = line_of("photos");
    EXPECT_EQ(answer(edit("<Share id=\"music\">" + alice_reads +
                          "</Share></Share_Collection><Share_Collection><Share id=\"photos\">" +
                          alice_reads + "</Share>")),
              response("success", "xs:set", "Share_Collection"));
    EXPECT_EQ(cifs_of("music"), "alice:");
    EXPECT_EQ(line_of("photos"), photos_before);
}

TEST_F(ShareCommandReplies, AnswerFailedWithNothingDoneWhenNoParametersAreValid) {
    const std::string before = router.state("shares");
    EXPECT_EQ(answer(R"(<xs:add id="c1" c-resource-id="Shares" resource-type="Share"/>)"),
              response("failed", "xs:add", "Share"));
    EXPECT_EQ(answer(add("")), response("failed", "xs:add", "Share"));
    EXPECT_EQ(answer(R"(<xs:delete id="c1" c-resource-id="Shares" resource-type="Share"/>)"),
              response("failed", "xs:delete", "Share"));
    EXPECT_EQ(router.state("shares"), before);
}

// The resource-type picks the builder: one that serves another operation, or none, does nothing.
TEST_F(ShareCommandReplies, AnswerFailedWithNothingDoneWhenTheTypeNamesAnotherOperation) {
    const std::string before = router.state("shares");
    const std::string share = new_share("books", "usb0");
    const struct {
        std::string command;
        std::string element;
        std::string type;
    } rows[] = {
        {R"(<xs:add id="c1" c-resource-id="Shares" resource-type="Share_Collection">)"
         "<Share_Collection>" +
             share + "</Share_Collection></xs:add>",
         "xs:add", "Share_Collection"},
        {R"(<xs:add id="c1" c-resource-id="Shares" resource-type="Folder">)"
         "<Share_Collection>" +
             share + "</Share_Collection></xs:add>",
         "xs:add", "Folder"},
        {R"(<xs:set id="c1" resource-id="Shares" resource-type="Share"><Share_Collection>)"
         "<Share id=\"music\">" +
             alice_reads + "</Share></Share_Collection></xs:set>",
         "xs:set", "Share"},
        {R"(<xs:delete id="c1" c-resource-id="Shares" resource-type="Share_Collection" )"
         R"(resource-id="photos"/>)",
         "xs:delete", "Share_Collection"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(answer(row.command), response("failed", row.element, row.type)) << row.command;
    }
    EXPECT_EQ(router.state("shares"), before);
}

// What the cloud does to change a share: it reads the collection and writes a share back.
TEST_F(ShareCommandReplies, KeepTheAccessListOfAShareWrittenBackAsItWasRead) {
    const auto music_as_listed = [] {
        const std::vector<std::string> shares = pvl_test::listed_shares(true);
        return shares.empty() ? "" : shares.front();
    };
    const std::string before = music_as_listed();
    ASSERT_NE(before.find("id=\"music\""), std::string::npos) << before;
    const std::string cifs_before = cifs_of("music");

    EXPECT_EQ(answer(edit(before)), response("success", "xs:set", "Share_Collection"));
    EXPECT_EQ(cifs_of("music"), cifs_before);
    EXPECT_EQ(line_of("music").find("anonymous"), std::string::npos) << line_of("music");
    EXPECT_EQ(music_as_listed(), before);
}

}  // namespace
