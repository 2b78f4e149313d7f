#include "device/shares/share_changes.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/shares/shares.h"
#include "tests/device/share_access_text.h"
#include "tests/support/scratch_router.h"

namespace {

namespace fs = boost::filesystem;
using HVS::shares::protocol;
using HVS::shares::share;
using arguments = std::vector<std::string>;

// Notes every changing run of the share tool (arguments ended by \037, runs by \036).
const std::string record_run = R"(
case $1 in -list_shares) ;; *)
    { for a in "$@"; do printf '%s\037' "$a"; done; printf '\036'; } >>"$QVAGENT_ROOT/share_runs" ;;
esac)";
// The stand-in share tool that notes each changing run, then does it.
const std::string recorder =
    record_run + "\nexec \"" + QVAGENT_SOURCE_DIR + "/platform/router/bin/nasctl_shares\" \"$@\"";

// Each entry gives a user id and an access word and leaves the last field empty; the names in the
// expected arguments, such as alice for 101, are looked up from the id. The properties carry the
// default and guest access.
protocol access(const std::string& name, std::list<HVS::shares::share_user> entries,
                std::map<std::string, std::string> properties = {}) {
    protocol given;
    given.name = name;
    given.users = std::move(entries);
    given.properties = std::move(properties);
    return given;
}

// An add names its volume and new folder in the properties and sets no id.
share addition(const std::string& volume, const std::string& name, std::list<protocol> given) {
    share request;
    request.properties = {{"Volume_Id", volume}, {"Share_Name", name}};
    request.protocols = std::move(given);
    return request;
}

// An edit finds its share by id, which holds the share's current name.
share edition(const std::string& current, std::list<protocol> given) {
    share request;
    request.id = current;
    request.protocols = std::move(given);
    return request;
}

class ShareChanges : public ScratchRouterTest {
  protected:
    void SetUp() override { router.replace_tool("nasctl_shares", recorder); }

    // Splits the log into runs and each run into its arguments. As a separator follows each
    // argument, an empty argument survives and no extra one appears at the end: "a\037\037" gives
    // "a" and "". If no changing run took place there is no log file, which reads as empty text
    // and gives no runs; the refusal test relies on this.
    std::vector<arguments> runs() const {
        std::vector<arguments> all;
        std::istringstream text(read("share_runs"));
        std::string run;
        while (std::getline(text, run, '\036')) {
            std::istringstream pieces(run);
            arguments one;
            for (std::string piece; std::getline(pieces, piece, '\037');) one.push_back(piece);
            all.push_back(one);
        }
        return all;
    }
    // The path is taken below the router's root, the same place that the script reaches through
    // QVAGENT_ROOT.
    std::string read(const std::string& relative) const {
        std::ifstream in(router.path(relative), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// Runs as the daemon does (SIGCHLD ignored), and once more as a plain process.
class ShareRoundTrip : public ShareChanges, public testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        ShareChanges::SetUp();
        // While SIGCHLD is ignored the system reaps children by itself and a wait for one fails
        // with ECHILD, so a change must still learn whether the tool succeeded.
        if (GetParam()) signal(SIGCHLD, SIG_IGN);
    }
    // A signal's handling belongs to the whole process, so it is put back for the tests that
    // follow.
    void TearDown() override { signal(SIGCHLD, SIG_DFL); }
};

INSTANTIATE_TEST_SUITE_P(SigchldIgnored, ShareRoundTrip, testing::Bool());

TEST_P(ShareRoundTrip, AddsListsEditsAndDeletesAShare) {
    ASSERT_TRUE(HVS::shares::add_share(addition(
        "usb1", "films", {access("cifs", {{"101", "ReadWrite", ""}, {"102", "ReadOnly", ""}})})));
    EXPECT_TRUE(fs::is_directory(router.volume(1) + "/films"));
    share listed = HVS::shares::get_share("films");
    EXPECT_EQ(listed.path, router.volume(1) + "/films");
    EXPECT_EQ(listed.volume_id, "usb1");
    EXPECT_EQ(listed.local_path, "D:\\films");
    // The request gave no default or guest access, so these read Disabled and empty. The owner is
    // not in the list and therefore has ReadWrite.
    EXPECT_EQ(access_of(listed), "Disabled//ReadWrite: 101=alice=ReadWrite 102=bob=ReadOnly");

    ASSERT_TRUE(HVS::shares::edit_share(
        edition("films", {access("cifs", {{"1", "ReadOnly", ""}},
                                 {{"Default_Access", "ReadOnly"}, {"Allow_Guest_Access", "1"}})})));
    listed = HVS::shares::get_share("films");
    EXPECT_EQ(listed.path, router.volume(1) + "/films");
    // The edit replaces the whole list, so alice and bob are gone. Allowing guests puts
    // "anonymous" among readers and writers, hence ReadWrite for guests beside a default of
    // ReadOnly. Id 1 means the owner here, and that entry also sets the owner's access.
    EXPECT_EQ(access_of(listed), "ReadOnly/ReadWrite/ReadOnly: 1=owner=ReadOnly");

    ASSERT_TRUE(HVS::shares::delete_share("films"));
    // An unknown name gives a record with an empty name, not an error.
    EXPECT_EQ(HVS::shares::get_share("films").name, "");
    EXPECT_TRUE(fs::is_directory(router.volume(1) + "/films")) << "the folder stays";
    EXPECT_EQ(HVS::shares::list_shares().size(), 3u);
}

TEST_P(ShareRoundTrip, HandsShellCharactersToTheToolUnchanged) {
    // Holds no slash, backslash or double quote, because an add refuses names with these.
    const std::string name = "it's $(id) `id` & | ; < > * ? ~ $HOME {a,b} #";
    ASSERT_TRUE(HVS::shares::add_share(addition("usb0", name, {})));
    EXPECT_TRUE(fs::is_directory(router.volume(0) + "/" + name));
    ASSERT_EQ(runs().size(), 1u);
    // An add builds the path from the volume's drive and the name and ends it with a slash; the
    // edit below passes the listed path without one.
    EXPECT_EQ(runs()[0], (arguments{"-add_share", "-localPath=C:/" + name + "/",
                                    "-shareName=" + name, "-cifs=:", "-http=:", "-afp=:"}));
    EXPECT_NE(read("router/shares").find("\t" + name + "\t"), std::string::npos);

    // A listed path may hold them as well; an edit hands it back as listed.
    const std::string odd = "C:\\o$(id)`id`;|&<>*?~'x";
    // The listing puts double quotes around name and path, so the odd path holds every kind of
    // shell character but that one.
    std::ofstream(router.path("listing")) << "1 0 0 \"odd\" \"" << odd << "\" cifs:(:),\n";
    // This tool prints the written listing and merely logs changes, so "odd" needs no folder and
    // is still listed when the delete looks for it. The line break that opens record_run ends the
    // command put before it.
    router.replace_tool(
        "nasctl_shares",
        "[ \"$1\" != -list_shares ] || exec cat \"$QVAGENT_ROOT/listing\"" + record_run);
    ASSERT_TRUE(
        HVS::shares::edit_share(edition("odd", {access("cifs", {{"101", "ReadWrite", ""}})})));
    ASSERT_TRUE(HVS::shares::delete_share("odd"));
    const auto all = runs();
    // The log still starts with the add from above, so the edit is run 1 and the delete run 2.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1], (arguments{"-edit_share", "-currentShareName=odd",
                                 "-localPath=C:/o$(id)`id`;|&<>*?~'x", "-shareName=odd",
                                 "-cifs=alice:alice", "-http=:", "-afp=:"}));
    EXPECT_EQ(all[2], (arguments{"-delete_share", "-shareName=odd"}));
}

TEST_P(ShareRoundTrip, ReportsAFailingToolAndTakesBackOnlyTheFolderItMade) {
    // Listing still works, while a change exits with 1 before the recorder is reached.
    router.replace_tool("nasctl_shares", "[ \"$1\" = -list_shares ] || exit 1\n" + recorder);
    EXPECT_FALSE(HVS::shares::add_share(addition("usb0", "films", {})));
    EXPECT_FALSE(fs::exists(router.volume(0) + "/films"));
    // This folder was there before the add and may hold files, so a failed add must leave it;
    // "films" was made by the add itself and goes again.
    fs::create_directory(router.volume(0) + "/series");
    EXPECT_FALSE(HVS::shares::add_share(addition("usb0", "series", {})));
    EXPECT_TRUE(fs::is_directory(router.volume(0) + "/series"));
    // "music" is in the listing, so these two fail by the tool's exit status and not for want of a
    // share.
    EXPECT_FALSE(HVS::shares::edit_share(edition("music", {})));
    EXPECT_FALSE(HVS::shares::delete_share("music"));
    EXPECT_EQ(HVS::shares::list_shares().size(), 3u);
}

TEST_F(ShareChanges, HandsTheToolTheListsThatTheRequestAsksFor) {
    // The same entries serve an add and an edit because id 1 changes its meaning. In an add it
    // stands for everyone and its ReadOnly does not count: "everyone" lands on both sides of the
    // colon. In an edit it is the owner, and ReadOnly keeps "owner" on the left.
    const std::list<HVS::shares::share_user> three = {
        {"1", "ReadOnly", ""}, {"101", "ReadWrite", ""}, {"102", "ReadOnly", ""}};
    const struct {
        const char* what;
        bool add;
        share request;
        arguments expected;
    } rows[] = {
        {"add: id 1 is everyone, reading and writing",
         true,
         addition("usb0", "films", {access("cifs", three)}),
         {"-add_share", "-localPath=C:/films/", "-shareName=films",
          "-cifs=everyone,alice,bob:everyone,alice", "-http=:", "-afp=:"}},
        {"edit: id 1 is the owner; the current name and listed path stay",
         false,
         [&] {
             share request = edition("music", {access("cifs", three)});
             request.properties["Share_Name"] = "renamed";
             return request;
         }(),
         {"-edit_share", "-currentShareName=music", "-localPath=C:/music", "-shareName=music",
          "-cifs=owner,alice,bob:alice", "-http=:", "-afp=:"}},
        {"edit: everyone by default, guests allowed",
         false,
         edition("music", {access("afp", {},
                                  {{"Default_Access", "ReadOnly"}, {"Allow_Guest_Access", "1"}})}),
         {"-edit_share", "-currentShareName=music", "-localPath=C:/music", "-shareName=music",
          "-afp=everyone,anonymous:anonymous", "-cifs=:", "-http=:"}},
        {"edit: guest access 0 means no guests",
         false,
         edition("music", {access("cifs", {},
                                  {{"Default_Access", "ReadWrite"}, {"Allow_Guest_Access", "0"}})}),
         {"-edit_share", "-currentShareName=music", "-localPath=C:/music", "-shareName=music",
          "-cifs=everyone:everyone", "-http=:", "-afp=:"}},
        {"edit: Disabled and unknown access words add nobody",
         false,
         edition("music", {access("cifs", {{"101", "Full", ""}, {"999", "ReadWrite", ""}},
                                  {{"Default_Access", "Disabled"}})}),
         {"-edit_share", "-currentShareName=music", "-localPath=C:/music", "-shareName=music",
          "-cifs=:", "-http=:", "-afp=:"}},
        {"add: a name holding a protocol's text still gets that protocol's empty list",
         true,
         addition("usb0", "mycifs_http", {access("http", {{"101", "ReadOnly", ""}})}),
         {"-add_share", "-localPath=C:/mycifs_http/", "-shareName=mycifs_http",
          "-http=alice:", "-cifs=:", "-afp=:"}},
        {"add: protocols the tool does not know are left out",
         true,
         addition("usb0", "other",
                  {access("localPath=C:/", three), access("nfs", three),
                   access("afp", {{"102", "ReadWrite", ""}})}),
         {"-add_share", "-localPath=C:/other/", "-shareName=other", "-afp=bob:bob",
          "-cifs=:", "-http=:"}},
    };
    // Each row must add exactly one run to the log, so the last run belongs to the row at hand. A
    // missing or extra run ends the test at once, as the count would be off for the rows after it.
    // The edits can follow one another on "music" because an edit sends full lists and keeps name
    // and path.
    std::size_t count = 0;
    for (const auto& row : rows) {
        const bool done =
            row.add ? HVS::shares::add_share(row.request) : HVS::shares::edit_share(row.request);
        EXPECT_TRUE(done) << row.what;
        const auto all = runs();
        ASSERT_EQ(all.size(), ++count) << row.what;
        EXPECT_EQ(all.back(), row.expected) << row.what;
    }
}

TEST_F(ShareChanges, WithoutARegistrationOwnerIdOneNamesNobody) {
    router.set_nvram("quorvane_registration_owner", "");  // the user "owner" is now 101
    ASSERT_TRUE(HVS::shares::edit_share(
        edition("music", {access("cifs", {{"1", "ReadWrite", ""}, {"102", "ReadOnly", ""}})})));
    ASSERT_EQ(runs().size(), 1u);
    // With "owner" at 101, alice moves on to 102: the request's 102 with ReadOnly becomes
    // "alice:", and its id 1 matches no user.
    EXPECT_EQ(runs()[0], (arguments{"-edit_share", "-currentShareName=music", "-localPath=C:/music",
                                    "-shareName=music", "-cifs=alice:", "-http=:", "-afp=:"}));
}

TEST_F(ShareChanges, RefusesWithoutRunningTheTool) {
    std::ofstream(router.volume(0) + "/taken") << "a file";
    fs::create_directories(router.path("outside"));
    // A check that follows links would take "linked" for a folder and share a place outside the
    // volume.
    fs::create_symlink(router.path("outside"), router.volume(0) + "/linked");
    share unnamed = addition("usb0", "x", {});
    // A missing name and an empty one are different requests; the "empty" row covers the second.
    unnamed.properties.erase("Share_Name");
    const struct {
        const char* what;
        share request;
    } additions[] = {
        {"no Share_Name", unnamed},
        {"no volume usb7", addition("usb7", "films", {})},
        {"a file takes the folder's name", addition("usb0", "taken", {})},
        {"a link takes the folder's name", addition("usb0", "linked", {})},
        {"..", addition("usb0", "..", {})},
        {".", addition("usb0", ".", {})},
        {"empty", addition("usb0", "", {})},
        {"a slash", addition("usb0", "a/b", {})},
        {"a backslash", addition("usb0", "a\\b", {})},
        {"a double quote", addition("usb0", "a\"b", {})},
        {"a line break", addition("usb0", "a\nb", {})},
    };
    for (const auto& row : additions) EXPECT_FALSE(HVS::shares::add_share(row.request)) << row.what;
    // Share names are compared by exact case, so "Music" is not the listed "music".
    EXPECT_FALSE(HVS::shares::edit_share(edition("Music", {})));
    EXPECT_FALSE(HVS::shares::delete_share("Music"));

    EXPECT_TRUE(runs().empty());
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(router.volume(0)))
        left.push_back(entry.path().filename().string());
    // A directory is read in no fixed order, so the names are sorted before they are compared.
    // Beside the two shares' folders just the file and the link made above may remain; a further
    // name would be a folder left by a refused add.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"linked", "music", "photos", "taken"}));
    EXPECT_TRUE(fs::is_empty(router.path("outside")));
}

}  // namespace
