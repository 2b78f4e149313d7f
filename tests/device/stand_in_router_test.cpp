// The stand-in router's tools keep real state, so that the device services can be tried against
// them: what is added is listed, and a bad call fails with a message.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "device/tools/run_tool.h"
#include "tests/support/scratch_router.h"

namespace {

using StandInRouter = ScratchRouterTest;

const std::string layout_users =
    "owner\towner@example.com\t31D6CFE0D16AE931B73C59D7E0C089C0\n"
    "alice\talice@example.com\t8846F7EAEE8FB117AD06BDD830B7586C\n"
    "bob\tbob@example.com\t0CB6948805F797BF2A82807973B89537\n";

TEST_F(StandInRouter, LaysOutOwnerVolumesAndShares) {
    EXPECT_EQ(router.nvram("quorvane_registration_owner"), "owner");
    EXPECT_EQ(router.run({"nasctl_users", "-list"}).output, layout_users);
    EXPECT_EQ(router.run({"nasctl_shares", "-list_shares"}).output,
              "1 0 0 \"music\" \"C:\\music\" cifs:(owner,alice,bob:owner,alice),http:(:),afp:(:),\n"
              "2 0 0 \"photos\" \"C:\\photos\" cifs:(everyone:),http:(:),afp:(:),\n"
              "3 0 0 \"public\" \"D:\\public\" "
              "cifs:(everyone,anonymous:everyone),http:(:),afp:(:),\n");
    const std::string volumes = router.run({"nasctl_samba", "-list_shares"}).output;
    EXPECT_NE(volumes.find("\n1 USB_DISK_1 vfat 0 C:\\ " + router.volume(0) + "/\n"),
              std::string::npos)
        << volumes;
    EXPECT_NE(volumes.find("\n2 USB_DISK_2 vfat 0 D:\\ " + router.volume(1) + "/\n"),
              std::string::npos)
        << volumes;
    EXPECT_TRUE(access(router.path("mnt/sdb1/public").c_str(), W_OK) == 0);
}

TEST_F(StandInRouter, UserToolKeepsUsersAndManyInvitations) {
    const std::vector<std::vector<std::string>> calls = {
        {"-add", "-id", "carol", "-email", "", "-password", "ABC"},
        {"-add", "-id", "*email_invite*", "-email", "one@example.com", "-password", "pw"},
        {"-add", "-id", "*email_invite*", "-email", "two@example.com", "-password", "pw"},
        {"-update", "-id", "alice", "-email", "a+b@example.com", "-password", "DEF"},
        {"-delete", "-id", "one@example.com"},
        {"-delete", "-id", "bob"},
    };
    for (auto call : calls) {
        call.insert(call.begin(), "nasctl_users");
        EXPECT_EQ(HVS::run_tool(call), 0) << call[1] << " " << call[3];
    }
    EXPECT_EQ(router.run({"nasctl_users", "-list"}).output,
              "owner\towner@example.com\t31D6CFE0D16AE931B73C59D7E0C089C0\n"
              "alice\ta+b@example.com\tDEF\n"
              "carol\t\tABC\n"
              "*email_invite*\ttwo@example.com\tpw\n");
}

TEST_F(StandInRouter, BadCallsFailAndChangeNothing) {
    const std::vector<std::vector<std::string>> calls = {
        {"nasctl_users"},
        {"nasctl_users", "-rename", "-id", "alice"},
        {"nasctl_users", "-add", "-id", "alice", "-email", "x@example.com", "-password", "H"},
        {"nasctl_users", "-add", "-id", "dave", "-email", "x@example.com"},
        {"nasctl_users", "-add", "-id", "da\tve", "-email", "x", "-password", "H"},
        {"nasctl_users", "-update", "-id", "nobody", "-email", "x", "-password", "H"},
        {"nasctl_users", "-delete", "-id", "nobody@example.com"},
        {"nasctl_shares", "-add_share", "-localPath=C:/music/", "-shareName=music"},
        {"nasctl_shares", "-add_share", "-localPath=Z:/x/", "-shareName=x"},
        {"nasctl_shares", "-add_share", "-localPath=C:/x/", "-shareName=x", "-nfs=a:b"},
        {"nasctl_shares", "-add_share", "-localPath=C:/x/", "-shareName=x", "-cifs=alice"},
        {"nasctl_shares", "-edit_share", "-currentShareName=nothing", "-localPath=C:/x",
         "-shareName=nothing"},
        {"nasctl_shares", "-delete_share", "-shareName=nothing"},
        {"nasctl_samba", "-list_users"},
        {"system", "get", "model"},
    };
    const std::string shares = router.state("shares");
    for (const auto& call : calls) {
        const auto result = HVS::run_child({call, HVS::child_output::capture, std::nullopt});
        EXPECT_NE(result.status, 0) << call[0] << " " << (call.size() > 1 ? call[1] : "");
    }
    EXPECT_EQ(router.run({"nasctl_users", "-list"}).output, layout_users);
    EXPECT_EQ(router.state("shares"), shares);
}

TEST_F(StandInRouter, ShareToolAddsEditsAndDeletes) {
    const std::vector<std::vector<std::string>> calls = {
        {"-add_share", "-localPath=D:/video/", "-shareName=video", "-cifs=alice:alice",
         "-http=:", "-afp=:"},
        {"-edit_share", "-currentShareName=video", "-localPath=D:/video", "-shareName=video",
         "-cifs=alice,bob,everyone:alice", "-http=:", "-afp=bob:"},
        {"-delete_share", "-shareName=photos"},
    };
    for (auto call : calls) {
        call.insert(call.begin(), "nasctl_shares");
        EXPECT_EQ(HVS::run_tool(call), 0) << call[1];
    }
    const std::string listing = router.run({"nasctl_shares", "-list_shares"}).output;
    EXPECT_EQ(
        listing.substr(listing.find("\n3 ") + 1),
        "3 0 0 \"public\" \"D:\\public\" cifs:(everyone,anonymous:everyone),http:(:),afp:(:),\n"
        "4 0 0 \"video\" \"D:\\video\" cifs:(alice,bob,everyone:alice),http:(:),afp:(bob:),\n");
    EXPECT_EQ(listing.find("photos"), std::string::npos);
}

// Shell characters reach the tool as they are and are stored as they are.
TEST_F(StandInRouter, ToolsTakeShellCharactersLiterally) {
    const std::string name = "x;touch${IFS}pwned`id`$(id)'\"|&<>*?";
    ASSERT_EQ(HVS::run_tool({"nasctl_users", "-add", "-id", name, "-email", "a'b\"c@x", "-password",
                             "\\n$HOME"}),
              0);
    EXPECT_EQ(router.state("users"), layout_users + name + "\ta'b\"c@x\t\\n$HOME\n");
    EXPECT_EQ(access(router.path("pwned").c_str(), F_OK), -1);
    EXPECT_EQ(HVS::run_tool({"nasctl_users", "-delete", "-id", name}), 0);
    EXPECT_EQ(router.state("users"), layout_users);
}

TEST_F(StandInRouter, ConcurrentChangesAreAllKeptWhileTheDaemonIgnoresSigchld) {
    signal(SIGCHLD, SIG_IGN);
    constexpr int users = 16;
    std::vector<std::thread> adders;
    std::vector<int> statuses(users, -1);
    for (int i = 0; i < users; ++i) {
        adders.emplace_back([i, &statuses] {
            statuses[i] = HVS::run_tool({"nasctl_users", "-add", "-id", "u" + std::to_string(i),
                                         "-email", "", "-password", "H"});
        });
    }
    for (auto& adder : adders) adder.join();
    signal(SIGCHLD, SIG_DFL);
    const std::string listing = router.run({"nasctl_users", "-list"}).output;
    for (int i = 0; i < users; ++i) {
        EXPECT_EQ(statuses[i], 0) << i;
        EXPECT_NE(listing.find("u" + std::to_string(i) + "\t\tH\n"), std::string::npos) << i;
    }
}

TEST_F(StandInRouter, PidofNamesOnlyTheRoutersRunningProcesses) {
    EXPECT_EQ(router.run({"pidof", "sh"}).status, 1 << 8);
    EXPECT_EQ(router.run({"pidof", "remote"}).output, "");
    router.add_process("remote", getpid());
    EXPECT_EQ(router.run({"pidof", "remote"}).output, std::to_string(getpid()) + "\n");
}

TEST_F(StandInRouter, FixedProgramsNoteTheirRuns) {
    const std::string remote = *router.nvram("remote_path") + "/run_remote";
    EXPECT_EQ(HVS::run_shell(remote), 0);
    EXPECT_EQ(HVS::run_shell(router.path("opt/qvagent/run_server.sh")), 0);
    EXPECT_EQ(HVS::run_tool({router.path("opt/qvagent/downloader"), "g:a b:c"}), 0);
    EXPECT_NE(HVS::run_tool({router.path("opt/qvagent/downloader"), "g", "extra"}), 0);
    EXPECT_EQ(HVS::run_shell("kill -TERM `pidof qvagentd` 2>/dev/null | quorvane_unregister"), 0);
    EXPECT_EQ(router.state("run_remote.log"), "restarted\n");
    EXPECT_EQ(router.state("run_server.log"), "started\n");
    EXPECT_EQ(router.state("downloader.log"), "g:a b:c\n");
    EXPECT_EQ(router.state("unregister.log"), "unregistered\n");
}

}  // namespace
