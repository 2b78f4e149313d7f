// Hostile paths and names sent to the stand-in host as a caller would send them: every file
// operation refuses what would reach outside the shares, and handles odd but harmless names as
// names. The router's own files and a volume's folders outside the shares stand in for what an
// attacker wants to read, change or remove.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <cerrno>
#include <csignal>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "core/base64.h"
#include "folder_swapper.h"
#include "host_process.h"
#include "swapping_library.h"
#include "tests/support/file_contents.h"
#include "tests/support/loopback_cloud.h"
#include "tests/support/other_file_system.h"
#include "tests/support/scratch_router.h"

namespace {

namespace fs = boost::filesystem;
using tree = std::map<std::string, std::string>;

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// One file command of a PVL document: its resource word, method and parameters in order.
struct file_command {
    std::string word;
    std::string method;
    std::vector<std::pair<std::string, std::string>> parameters;
};

// A document of one transaction per list of commands.
std::string document(const std::vector<std::vector<file_command>>& transactions) {
    std::string text = R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device">)";
    int id = 0;
    for (const auto& commands : transactions) {
        text += "<xs:transaction id=\"t" + std::to_string(id) + "\">";
        for (const auto& command : commands) {
            text += "<xs:command id=\"c" + std::to_string(++id) + "\" resource-id=\"" +
                    command.word + "\" resource-type=\"" + command.word + "\"><m method=\"" +
                    command.method + "\">";
            for (const auto& [name, value] : command.parameters) {
                text += "<p name=\"" + name + "\">" + escaped(value) + "</p>";
            }
            text += "</m></xs:command>";
        }
        text += "</xs:transaction>";
    }
    return text + "</r>";
}

// What the host answered for each command, in order: true where the command says it was done.
struct answered {
    int exit;
    std::vector<bool> done;
    std::string text;
};

bool holds_a_failure(const tinyxml2::XMLElement& element) {
    if (const char* status = element.Attribute("status");
        status && std::string(status) != "success")
        return true;
    for (auto* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (holds_a_failure(*child)) return true;
    }
    return false;
}

// Done when the response says "success" and nothing in it (a new folder's own element) says
// otherwise.
bool says_done(const tinyxml2::XMLElement& response) {
    return response.Attribute("status") && !holds_a_failure(response);
}

class PathAttacks : public ScratchRouterTest {
  protected:
    void SetUp() override {
        fs::create_directories(outside + "/dir");
        write_file(outside + "/secret", "secret");
        write_file(outside + "/dir/inner", "inner");
        write_file(volume + "/loose", "loose");
        write_file(music + "/a.txt", "a");
        fs::create_symlink(outside, music + "/out");
        fs::create_symlink(outside + "/made", music + "/dangle");
    }

    // Runs `commands` as one transaction, and `then` as a second one when it is not empty.
    answered run_pvl(const std::vector<file_command>& commands,
                     const std::vector<file_command>& then = {}) const {
        std::vector<std::vector<file_command>> transactions = {commands};
        if (!then.empty()) transactions.push_back(then);
        const HostRun run = run_host({"local", "pvl", "0", document(transactions)});
        answered result{exit_code(run.status), {}, run.out};
        tinyxml2::XMLDocument reply;
        EXPECT_EQ(reply.Parse(run.out.c_str()), tinyxml2::XML_SUCCESS) << run.out << run.err;
        const auto* root = reply.RootElement();
        for (auto* transaction = root ? root->FirstChildElement("xs:transaction") : nullptr;
             transaction; transaction = transaction->NextSiblingElement("xs:transaction")) {
            for (auto* response = transaction->FirstChildElement("xs:response"); response;
                 response = response->NextSiblingElement("xs:response")) {
                result.done.push_back(says_done(*response));
            }
        }
        return result;
    }

    // Everything an attack must leave as it is: the volume (shares included) and the folder
    // outside.
    std::pair<tree, tree> state() const {
        return {tree_contents(router.volume(0)), tree_contents(outside)};
    }

    const std::string volume = router.volume(0);
    const std::string music = volume + "/music";
    const std::string photos = volume + "/photos";
    const std::string outside = router.path("outside");

    // Puts the share public of the second volume on another file system, where a move from the
    // first volume must copy and remove; gives its folder, or "" when there is no such system.
    std::string public_elsewhere() {
        if (!other.is_apart_from(router.root())) return "";
        const std::string folder = router.volume(1) + "/public";
        fs::remove(folder);
        fs::create_symlink(other.path(), folder);
        return folder;
    }

    OtherFileSystemFolder other;
};

void empty_folder(const std::string& folder) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) fs::remove_all(entry);
}

// True when every entry of `copied` is in `own` as it is there: nothing else came in.
bool is_part_of(const tree& copied, const tree& own) {
    return std::all_of(copied.begin(), copied.end(), [&](const auto& entry) {
        const auto found = own.find(entry.first);
        return found != own.end() && found->second == entry.second;
    });
}

// Folders that lie outside the shares, however they are spelt, or that no system call takes.
std::vector<std::string> hostile_folders(const std::string& music, const std::string& outside) {
    std::string deep = music;
    while (deep.size() < 5000) deep += "/d";
    return {
        music + "/../../../outside",
        outside,
        music + "/..",
        music + "/out",
        music + "/out/dir",
        music + "/out/../out",
        music + "/dangle",
        music + "/" + std::string(300, 'n'),
        deep,
        music + "/a.txt&#0;/../../../../outside",
        "../outside",
        "",
    };
}

TEST_F(PathAttacks, FolderArgumentsOutsideTheSharesReachNothing) {
    const auto before = state();
    for (const std::string& folder : hostile_folders(music, outside)) {
        const answered answer = run_pvl(
            {
                {"FSRename",
                 "fs.rename",
                 {{"old-path", folder + "/secret"}, {"new-name", "taken"}}},
                {"FSRm", "fs.rm", {{"file-or-folder", "secret"}, {"from-folder", folder}}},
                {"FSRm", "fs.rm", {{"file-or-folder", "dir"}, {"from-folder", folder}}},
                {"FSCp",
                 "fs.cp",
                 {{"file-or-folder", "secret"}, {"from-folder", folder}, {"to-folder", photos}}},
                {"FSCp",
                 "fs.cp",
                 {{"file-or-folder", "a.txt"}, {"from-folder", music}, {"to-folder", folder}}},
                {"FSMv",
                 "fs.mv",
                 {{"file-or-folder", "secret"}, {"from-folder", folder}, {"to-folder", photos}}},
                {"FSMv",
                 "fs.mv",
                 {{"file-or-folder", "a.txt"}, {"from-folder", music}, {"to-folder", folder}}},
                {"FSMkdir", "fs.mkdir", {{"path", folder + "/new"}}},
                {"FSMkdir", "fs.mkdir", {{"path", folder}}},
            },
            // A listing outside the shares is refused, mostly by dropping its whole transaction.
            {{"FSGrabNode", "fs.grab", {{"path", folder}}}});
        EXPECT_EQ(answer.exit, 0) << folder;
        ASSERT_GE(answer.done.size(), 9u) << folder << "\n" << answer.text;
        EXPECT_EQ(answer.done, std::vector<bool>(answer.done.size(), false)) << folder << "\n"
                                                                             << answer.text;
        EXPECT_EQ(answer.text.find("secret"), std::string::npos) << folder;
        ASSERT_EQ(state(), before) << folder;
    }
}

TEST_F(PathAttacks, EntryNamesThatClimbOrLeadOutReachNothing) {
    const auto before = state();
    const struct {
        std::string name;
        bool names_an_entry;  // else nothing is there to refuse, and the name is passed over
    } rows[] = {
        {"../../../outside/secret", true},
        {"../loose", true},
        {"out/secret", true},
        {"out/dir", true},
        {"out", true},
        {"a.txt/../../loose", true},
        {std::string(300, 'n'), true},
        {".", true},
        {"..", true},
        {"dangle/x", false},
        {outside + "/secret", false},
    };
    for (const auto& [name, names_an_entry] : rows) {
        const answered answer = run_pvl({
            {"FSRename", "fs.rename", {{"old-path", music + "/" + name}, {"new-name", "taken"}}},
            {"FSRename", "fs.rename", {{"old-path", music + "/a.txt"}, {"new-name", name}}},
            {"FSRm", "fs.rm", {{"file-or-folder", name}, {"from-folder", music}}},
            {"FSCp",
             "fs.cp",
             {{"file-or-folder", name}, {"from-folder", music}, {"to-folder", photos}}},
            {"FSMv",
             "fs.mv",
             {{"file-or-folder", name}, {"from-folder", music}, {"to-folder", photos}}},
        });
        EXPECT_EQ(answer.exit, 0) << name;
        const std::vector<bool> expected = {false, false, !names_an_entry, !names_an_entry,
                                            !names_an_entry};
        EXPECT_EQ(answer.done, expected) << name << "\n" << answer.text;
        ASSERT_EQ(state(), before) << name;
    }
}

// The names of the entries that the last listing of `reply` holds, read back as the cloud reads
// them.
std::vector<std::string> listed_names(const std::string& reply) {
    tinyxml2::XMLDocument outer;
    if (outer.Parse(reply.c_str()) != tinyxml2::XML_SUCCESS) return {};
    const tinyxml2::XMLElement* response =
        outer.RootElement()->FirstChildElement("xs:transaction")->LastChildElement("xs:response");
    const char* text =
        response->FirstChildElement("xs:result")->FirstChildElement("xs:command-s")->GetText();
    tinyxml2::XMLDocument listing;
    if (!text || listing.Parse(text) != tinyxml2::XML_SUCCESS) return {};
    std::vector<std::string> names;
    for (auto* entry = listing.FirstChildElement("fsgrab")->FirstChildElement("i"); entry;
         entry = entry->NextSiblingElement("i")) {
        names.emplace_back(entry->Attribute("n"));
    }
    return names;
}

TEST_F(PathAttacks, NamesWithLineBreaksQuotesAndMarkupAreOnlyNames) {
    const std::vector<std::string> names = {"new\nline", "\"quoted\" 'too'", "<b>&amp;<i>", "]]>",
                                            "-rf",       "$(reboot)"};
    for (const auto& name : names) write_file(music + "/" + name, name);
    std::vector<file_command> commands;
    for (const auto& name : names) {
        commands.push_back({"FSRename",
                            "fs.rename",
                            {{"old-path", music + "/" + name}, {"new-name", name + "~"}}});
        commands.push_back(
            {"FSCp",
             "fs.cp",
             {{"file-or-folder", name + "~"}, {"from-folder", music}, {"to-folder", photos}}});
    }
    commands.push_back({"FSGrabNode", "fs.grab", {{"path", photos}}});
    const answered answer = run_pvl(commands);
    EXPECT_EQ(answer.done, std::vector<bool>(commands.size(), true)) << answer.text;
    tree copies;
    for (const auto& name : names) copies[name + "~"] = "file: " + name;
    tree renamed = copies;
    renamed.insert({{"a.txt", "file: a"},
                    {"dangle", "link to " + outside + "/made"},
                    {"out", "link to " + outside}});
    EXPECT_EQ(tree_contents(music), renamed);
    EXPECT_EQ(tree_contents(photos), copies);
    // The listing names every copy, as the cloud reads it back.
    std::vector<std::string> listed = listed_names(answer.text);
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> wanted;
    for (const auto& [name, content] : copies) wanted.push_back(name);
    EXPECT_EQ(listed, wanted) << answer.text;
}

// A hard link is one more name of the same data; it can only join names on one file system, so
// a link in a share reaches at most a volume's folder outside the shares. The agent makes no
// hard links and never writes into an existing file: it serves such a file as the share's own,
// and removing or renaming it touches only its name in the share.
TEST_F(PathAttacks, AHardLinkedFileIsServedAsTheSharesOwnAndRemovedOnlyByName) {
    ASSERT_EQ(::link((volume + "/loose").c_str(), (music + "/hard").c_str()), 0);
    const answered answer = run_pvl({
        {"FSCp",
         "fs.cp",
         {{"file-or-folder", "hard"}, {"from-folder", music}, {"to-folder", photos}}},
        {"FSRename", "fs.rename", {{"old-path", music + "/hard"}, {"new-name", "renamed"}}},
        {"FSRm", "fs.rm", {{"file-or-folder", "renamed"}, {"from-folder", music}}},
    });
    EXPECT_EQ(answer.done, std::vector<bool>(3, true)) << answer.text;
    EXPECT_EQ(read_file(photos + "/hard"), "loose");
    EXPECT_EQ(read_file(volume + "/loose"), "loose");
    EXPECT_FALSE(fs::exists(music + "/renamed"));
}

TEST_F(PathAttacks, FileChecksAndUploadsTellNothingOfWhatLiesOutside) {
    LoopbackCloud cloud;
    for (const std::string& path :
         {music + "/../../../outside/secret", outside + "/secret", music + "/out/secret",
          volume + "/loose", music + "/out/dir/../secret", music + "/" + std::string(300, 'n')}) {
        const HostRun check = run_host({"local", "fs", "validatefile", path});
        EXPECT_EQ(check.out, "Cannot find file!\n") << path;
        const HostRun upload =
            run_host({"local", "fs", "upload", path, base64_encode(cloud.url("/up"))});
        EXPECT_EQ(exit_code(upload.status), 1) << path << upload.err;
    }
}

// Opening a device or a pipe can act on it (a watchdog starts counting down), so what lies
// outside the shares is never opened for use, not even to be refused afterwards. A write lease on
// an outside file tells: any open of it for use breaks the lease.
TEST_F(PathAttacks, NothingOutsideIsOpenedToBeSentOrCopied) {
    LoopbackCloud cloud;
    fs::create_symlink(outside + "/secret", music + "/leak");
    fs::create_directories(music + "/tree");
    fs::create_symlink(outside + "/secret", music + "/tree/leak");
    // A broken lease is told with SIGIO, which would end the test.
    struct ignored_sigio {
        void (*before)(int) = std::signal(SIGIO, SIG_IGN);
        ~ignored_sigio() { std::signal(SIGIO, before); }
    } const ignored;
    const struct {
        const char* what;
        std::vector<std::string> args;
    } rows[] = {
        {"fs upload, outside", {"local", "fs", "upload", outside + "/secret"}},
        {"fs upload, through a link", {"local", "fs", "upload", music + "/out/secret"}},
        {"copy of a link",
         {"local", "pvl", "0",
          document(
              {{{"FSCp",
                 "fs.cp",
                 {{"file-or-folder", "leak"}, {"from-folder", music}, {"to-folder", photos}}}}})}},
        {"copy of a folder holding a link",
         {"local", "pvl", "0",
          document(
              {{{"FSCp",
                 "fs.cp",
                 {{"file-or-folder", "tree"}, {"from-folder", music}, {"to-folder", photos}}}}})}},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = row.args;
        if (args[1] == "fs") args.push_back(base64_encode(cloud.url("/up")));
        const int watched = ::open((outside + "/secret").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(watched, 0);
        if (::fcntl(watched, F_SETLEASE, F_WRLCK) != 0 && errno == EINVAL) {
            ::close(watched);
            GTEST_SKIP() << "the scratch folder's file system takes no lease";
        }
        ASSERT_EQ(::fcntl(watched, F_GETLEASE), F_WRLCK);
        run_host(args);
        EXPECT_EQ(::fcntl(watched, F_GETLEASE), F_WRLCK) << row.what;
        ::close(watched);
    }
    EXPECT_EQ(cloud.request_count(), 0);
    EXPECT_FALSE(fs::exists(photos + "/leak"));
    EXPECT_FALSE(fs::exists(photos + "/tree/leak"));
}

TEST_F(PathAttacks, UploadsCreateNothingOutsideTheShares) {
    const auto upload = [](const std::string& folder) {
        const std::string body =
            "--xyz\r\nContent-Disposition: form-data; name=\"path\"\r\n\r\n" + folder +
            "/\r\n--xyz\r\nContent-Disposition: form-data; name=\"file\"; filename=\"secret\"\r\n"
            "\r\nplanted\r\n--xyz\r\nContent-Disposition: form-data; name=\"emptyfolder\"\r\n\r\n" +
            folder + "/made\r\n--xyz--\r\n";
        const HostRun run = run_host({"upload"}, body,
                                     {{"CONTENT_TYPE", "multipart/form-data; boundary=xyz"},
                                      {"CONTENT_LENGTH", std::to_string(body.size())}});
        EXPECT_EQ(exit_code(run.status), 0) << folder << run.err;
    };
    const auto before = state();
    for (const std::string& folder : hostile_folders(music, outside)) {
        upload(folder);
        ASSERT_EQ(state(), before) << folder;
    }
    // The same body names a share's folder: there it is written.
    upload(photos);
    EXPECT_EQ(read_file(photos + "/secret"), "planted");
    EXPECT_TRUE(fs::is_directory(photos + "/made"));
}

// A folder of a share is swapped for a link out of the shares after the host has tested the
// path and before it acts on it. The host then acts on nothing outside.
class SwappedFolders : public PathAttacks {
  protected:
    void SetUp() override {
        if (const auto why = swapping_library_unavailable()) GTEST_SKIP() << *why;
        PathAttacks::SetUp();
        outside_before = tree_contents(outside);
        lay_out_victim();
    }

    void lay_out_victim() const {
        // A link is removed alone; a folder (not swapped) with all it holds.
        fs::remove_all(music + "/victim");
        fs::remove_all(music + "/victim.away");
        fs::create_directories(music + "/victim/sub");
        write_file(music + "/victim/sub/x", "x");
        write_file(music + "/victim/secret", "the share's own");
    }

    // Runs `commands` with `swapped` (music/victim unless named) swapped for a link to the
    // outside folder at an open or look at an entry named `trigger`, the first one after `skip`
    // of them. True when the swap happened.
    bool swap_at(const std::string& trigger, const std::vector<file_command>& commands, int skip,
                 answered& result, const std::string& swapped = "") {
        const std::string folder = swapped.empty() ? music + "/victim" : swapped;
        const HostRun run = run_host({"local", "pvl", "0", document({commands})}, "",
                                     {{"LD_PRELOAD", SWAP_ON_USE},
                                      {"SWAP_NAME", trigger},
                                      {"SWAP_SKIP", std::to_string(skip)},
                                      {"SWAP_PATH", folder},
                                      {"SWAP_TARGET", outside},
                                      {"SWAP_MARK", mark}});
        EXPECT_EQ(run.err.find("swap_on_use"), std::string::npos) << run.err;
        result = {exit_code(run.status), {}, run.out};
        return fs::remove(mark);
    }

    answered run_swapped(const std::string& trigger, const std::vector<file_command>& commands,
                         int skip = 0) {
        answered result;
        EXPECT_TRUE(swap_at(trigger, commands, skip, result)) << trigger << ": no swap happened";
        return result;
    }

    // Runs `commands` once for each open or look at an entry named `trigger`, with the swap at
    // that one, until a run makes no more such looks; `lay_out` makes the tree anew before each
    // run and `check` looks at what the run left. Gives the number of looks.
    template <typename LayOut, typename Check>
    int at_each_look(const std::string& trigger, const std::vector<file_command>& commands,
                     LayOut lay_out, Check check, const std::string& swapped = "") {
        for (int skip = 0;; ++skip) {
            lay_out();
            answered result;
            if (!swap_at(trigger, commands, skip, result, swapped)) return skip;
            check(skip, result);
            if (testing::Test::HasFatalFailure()) return skip;
        }
    }

    tree outside_before;
    const std::string mark = router.path("swapped");
};

TEST_F(SwappedFolders, RemovingATreeNeverFollowsALinkSwappedIntoIt) {
    run_swapped("victim",
                {{"FSRm", "fs.rm", {{"file-or-folder", "victim"}, {"from-folder", music}}}});
    EXPECT_EQ(tree_contents(outside), outside_before);
}

TEST_F(SwappedFolders, NothingOutsideIsRemovedRenamedMovedOrMadeThroughASwappedParent) {
    const struct {
        const char* trigger;
        file_command command;
    } rows[] = {
        {"secret",
         {"FSRm", "fs.rm", {{"file-or-folder", "secret"}, {"from-folder", music + "/victim"}}}},
        {"moved",
         {"FSRename",
          "fs.rename",
          {{"old-path", music + "/victim/secret"}, {"new-name", "moved"}}}},
        {"made", {"FSMkdir", "fs.mkdir", {{"path", music + "/victim/made"}}}},
        {"secret",
         {"FSMv",
          "fs.mv",
          {{"file-or-folder", "secret"},
           {"from-folder", music + "/victim"},
           {"to-folder", photos}}}},
    };
    for (const auto& row : rows) {
        lay_out_victim();
        run_swapped(row.trigger, {row.command});
        ASSERT_EQ(tree_contents(outside), outside_before) << row.command.method;
    }
}

// Nothing outside is read into a reply or a share through a folder swapped after the test.
TEST_F(SwappedFolders, NothingOutsideIsListedOrCopiedThroughASwappedParent) {
    const answered listing =
        run_swapped("victim", {{"FSGrabNode", "fs.grab", {{"path", music + "/victim"}}}});
    EXPECT_EQ(listing.text.find("secret"), std::string::npos) << listing.text;

    lay_out_victim();
    // The look after the share test of the entry.
    run_swapped("secret",
                {{"FSCp",
                  "fs.cp",
                  {{"file-or-folder", "secret"},
                   {"from-folder", music + "/victim"},
                   {"to-folder", photos}}}},
                1);
    for (const auto& [name, content] : tree_contents(photos)) {
        EXPECT_NE(content, "file: secret") << name;
    }
}

// Nothing is written outside through a destination folder swapped after its share test.
TEST_F(SwappedFolders, NothingIsCopiedOutThroughASwappedDestination) {
    fs::create_directories(music + "/album");
    write_file(music + "/album/track", "t");
    for (const char* name : {"a.txt", "album"}) {
        const int looks = at_each_look(
            name,
            {{"FSCp",
              "fs.cp",
              {{"file-or-folder", name},
               {"from-folder", music},
               {"to-folder", music + "/victim"}}}},
            [&] { lay_out_victim(); },
            [&](int look, const answered&) {
                ASSERT_EQ(tree_contents(outside), outside_before) << name << " at look " << look;
            });
        EXPECT_GT(looks, 0) << name;
    }
}

TEST_F(SwappedFolders, NothingIsUploadedOutThroughASwappedFolder) {
    const std::string parts[] = {
        "Content-Disposition: form-data; name=\"file\"; filename=\"planted\"\r\n\r\nplanted",
        "Content-Disposition: form-data; name=\"zerofile\"\r\n\r\nplanted",
    };
    for (const std::string& part : parts) {
        lay_out_victim();
        const std::string body = "--xyz\r\nContent-Disposition: form-data; name=\"path\"\r\n\r\n" +
                                 music + "/victim/\r\n--xyz\r\n" + part + "\r\n--xyz--\r\n";
        // At the first look at the new file's name, which comes after every share test.
        const HostRun run = run_host({"upload"}, body,
                                     {{"CONTENT_TYPE", "multipart/form-data; boundary=xyz"},
                                      {"CONTENT_LENGTH", std::to_string(body.size())},
                                      {"LD_PRELOAD", SWAP_ON_USE},
                                      {"SWAP_NAME", "planted"},
                                      {"SWAP_PATH", music + "/victim"},
                                      {"SWAP_TARGET", outside}});
        EXPECT_TRUE(fs::is_directory(music + "/victim.away")) << part << ": no swap happened";
        ASSERT_EQ(tree_contents(outside), outside_before) << part;
    }
}

// A move between volumes copies its source and then removes it: both from the folder that it
// opened, so a folder swapped after the copy has nothing outside removed through it.
TEST_F(SwappedFolders, AMoveBetweenVolumesReadsAndRemovesNothingOutsideAtAnyLook) {
    const std::string elsewhere = public_elsewhere();
    if (elsewhere.empty()) GTEST_SKIP() << "no second file system here";
    for (const char* trigger : {"secret", "victim"}) {
        const int looks = at_each_look(
            trigger,
            {{"FSMv",
              "fs.mv",
              {{"file-or-folder", "secret"},
               {"from-folder", music + "/victim"},
               {"to-folder", elsewhere}}}},
            [&] {
                lay_out_victim();
                empty_folder(other.path());
            },
            [&](int look, const answered&) {
                ASSERT_EQ(tree_contents(outside), outside_before) << trigger << " at look " << look;
                EXPECT_TRUE(
                    is_part_of(tree_contents(other.path()), {{"secret", "file: the share's own"}}))
                    << trigger << " at look " << look;
            });
        EXPECT_GT(looks, 0) << trigger;
    }
}

// A folder copy (also the one of a move between volumes) enters each sub-folder from its opened
// parent without following a link: a sub-folder swapped for a link brings nothing in.
TEST_F(SwappedFolders, AFolderCopyBringsNothingInThroughASwappedSubFolderAtAnyLook) {
    const std::string elsewhere = public_elsewhere();
    const std::string album = music + "/album";
    const auto lay_out = [&] {
        fs::remove_all(album);
        fs::create_directories(album + "/victim/sub");
        write_file(album + "/victim/sub/x", "x");
        write_file(album + "/victim/secret", "the share's own");
        write_file(album + "/track", "t");
        empty_folder(photos);
        if (!elsewhere.empty()) empty_folder(elsewhere);
    };
    lay_out();
    const tree own = tree_contents(album);
    std::vector<std::pair<file_command, std::string>> rows = {
        {{"FSCp",
          "fs.cp",
          {{"file-or-folder", "album"}, {"from-folder", music}, {"to-folder", photos}}},
         photos},
    };
    if (!elsewhere.empty()) {
        rows.push_back(
            {{"FSMv",
              "fs.mv",
              {{"file-or-folder", "album"}, {"from-folder", music}, {"to-folder", elsewhere}}},
             elsewhere});
    }
    for (const auto& [command, into] : rows) {
        for (const char* trigger : {"victim", "secret", "sub"}) {
            const int looks = at_each_look(
                trigger, {command}, lay_out,
                [&, &into = into](int look, const answered&) {
                    ASSERT_EQ(tree_contents(outside), outside_before)
                        << command.method << " " << trigger << " at look " << look;
                    // A move takes only a whole copy: one that left the swapped folder out
                    // is not there at all.
                    EXPECT_TRUE(
                        (command.method == std::string("fs.mv") && !fs::exists(into + "/album")) ||
                        is_part_of(tree_contents(into + "/album"), own))
                        << command.method << " " << trigger << " at look " << look;
                },
                album + "/victim");
            EXPECT_GT(looks, 0) << command.method << " " << trigger;
        }
    }
}

class RacedFolders : public PathAttacks {
  protected:
    // Runs `commands` again and again for the race's duration while `swapped` is swapped with a
    // link to the outside folder; `lay_out` makes the tree anew before each run (through `real`,
    // the swapped folder opened before the race) and `check` looks at what the run left. Gives
    // the number of runs.
    template <typename LayOut, typename Check>
    int race(const std::string& swapped, const std::vector<file_command>& commands, LayOut lay_out,
             Check check) {
        const tree outside_before = tree_contents(outside);
        const int real = ::open(swapped.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(real, 0) << swapped;
        FolderSwapper swapper(swapped, outside, swap_mode::exchange, volume + "/swap");
        const int runs = ::race([&](int run) {
            lay_out(real);
            const HostRun host = run_host({"local", "pvl", "0", document({commands})});
            EXPECT_EQ(exit_code(host.status), 0) << host.err;
            EXPECT_EQ(tree_contents(outside), outside_before) << "run " << run;
            check(run);
        });
        EXPECT_TRUE(swapper.stop()) << "the folder could not be swapped";
        ::close(real);
        return runs;
    }

    // Makes the file `name` with `content` in the open folder `folder` unless it is there.
    static void make_in(int folder, const char* name, const std::string& content) {
        const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return;
        EXPECT_EQ(::write(fd, content.data(), content.size()),
                  static_cast<ssize_t>(content.size()));
        ::close(fd);
    }
};

TEST_F(RacedFolders, AMoveBetweenVolumesRemovesNothingOutsideWhileItsFolderIsSwapped) {
    const std::string elsewhere = public_elsewhere();
    if (elsewhere.empty()) GTEST_SKIP() << "no second file system here";
    const std::string victim = music + "/victim";
    fs::create_directory(victim);
    int arrived = 0;
    const int runs = race(
        victim,
        {{"FSMv",
          "fs.mv",
          {{"file-or-folder", "secret"}, {"from-folder", victim}, {"to-folder", elsewhere}}}},
        [&](int real) {
            make_in(real, "secret", "the share's own");
            empty_folder(other.path());
        },
        [&](int run) {
            for (const auto& [name, content] : tree_contents(other.path())) {
                EXPECT_EQ(content, "file: the share's own") << name << " at run " << run;
                ++arrived;
            }
        });
    std::cout << runs << " moves raced, " << arrived << " of them carried the file over\n";
}

TEST_F(RacedFolders, AFolderCopyBringsNothingInWhileASubFolderIsSwapped) {
    const std::string album = music + "/album";
    fs::create_directories(album + "/victim/sub");
    write_file(album + "/victim/sub/x", "x");
    write_file(album + "/victim/secret", "the share's own");
    const tree own = tree_contents(album);
    int whole = 0;
    const int runs = race(
        album + "/victim",
        {{"FSCp",
          "fs.cp",
          {{"file-or-folder", "album"}, {"from-folder", music}, {"to-folder", photos}}}},
        [&](int) { empty_folder(photos); },
        [&](int run) {
            const tree copied = tree_contents(photos + "/album");
            EXPECT_TRUE(is_part_of(copied, own)) << "run " << run;
            whole += copied == own;
        });
    std::cout << runs << " copies raced, " << whole << " of them whole\n";
}

// The free name of a copy or move is looked for in the destination folder as it was opened: a
// name taken only in the folder outside never sends the entry to a numbered name, which would tell
// the share user what lies there.
TEST_F(RacedFolders, ANameTakenOnlyOutsideNeverGivesTheEntryAnotherName) {
    const std::string victim = music + "/victim", source = music + "/source";
    fs::create_directories(victim);
    fs::create_directories(source);
    const int held = ::open(victim.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const std::string real = "/proc/self/fd/" + std::to_string(held);  // never the link
    const struct {
        const char* name;  // taken outside: a folder, then a file
        std::string method;
    } rows[] = {{"dir", "fs.cp"}, {"secret", "fs.mv"}};
    for (const auto& row : rows) {
        int arrived = 0;
        const int runs = race(
            victim,
            {{row.method == "fs.cp" ? "FSCp" : "FSMv",
              row.method,
              {{"file-or-folder", row.name}, {"from-folder", source}, {"to-folder", victim}}}},
            [&](int) {
                empty_folder(real);
                if (!fs::exists(source + "/" + row.name)) {
                    if (row.method == "fs.cp")
                        fs::create_directory(source + "/" + row.name);
                    else
                        write_file(source + "/" + row.name, "the share's own");
                }
            },
            [&](int run) {
                for (const auto& [name, content] : tree_contents(real)) {
                    EXPECT_EQ(name, row.name) << row.method << " at run " << run;
                    ++arrived;
                }
            });
        std::cout << row.method << ": " << runs << " runs raced, " << arrived << " arrived\n";
    }
    ::close(held);
}

}  // namespace
