// The "sys" command against the stand-in router. Its users: owner (empty password), alice
// ("password") and bob ("test").

#include <qvagent/Token.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>

#include "device/users/users.h"
#include "tests/CmdHandlers/command_requests.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_router.h"

namespace {

const std::string alice = "alice:password";
const std::string alice_hash = "8846F7EAEE8FB117AD06BDD830B7586C";  // NT hash of "password"
const std::string no_credentials = "Cannot authentificate user! No auth credentials.";
const std::string unregistered = "Cannot authentificate user! User is not registered.";
const std::string update_text =
    "Update User: error reading username/password/email params from request";

struct SysCase {
    const char* name;
    std::vector<std::string> params;
    std::string auth;
    ETransactionCode code;
    std::string answer;
};

void PrintTo(const SysCase& c, std::ostream* out) { *out << c.name; }

class SysAnswers : public testing::WithParamInterface<SysCase>, public ScratchRouterTest {};

TEST_P(SysAnswers, GivesOneAnswerWithTheReplyWordsSet) {
    const auto transaction = local_request(GetParam().params, GetParam().auth);
    run_command("sys", *transaction);
    EXPECT_EQ(transaction->getCode(), GetParam().code);
    EXPECT_EQ(responses(*transaction), std::vector<std::string>{GetParam().answer});
    EXPECT_EQ(transaction->getMoniker(), "/root/devices");
    EXPECT_EQ(transaction->getMethod(), "userstate");
    EXPECT_NE(transaction->getResponse().find("<body type=\"jobstate\">"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, SysAnswers,
    testing::Values(
        SysCase{"NoOperation", {}, alice, CODE_UNDEFINED, "getRequestParam() failed"},
        SysCase{"NoAuthInfo", {"unregister"}, "", CODE_FAILED, no_credentials},
        SysCase{"UnknownWordWithoutAuth", {"nosuch"}, "", CODE_FAILED, no_credentials},
        SysCase{"AuthWithoutColon",
                {"adduser"},
                "alice",
                CODE_FAILED,
                "Cannot authentificate user! Auth information in wrong format."},
        SysCase{"WrongPassword", {"addremoteuser", "x"}, "alice:test", CODE_FAILED, unregistered},
        SysCase{"UnknownUser", {"addremoteuser", "x"}, "carol:", CODE_FAILED, unregistered},
        SysCase{"WordInOtherCase",
                {"AddUser", "a", "b", "c"},
                alice,
                CODE_UNDEFINED,
                "operation unknown"},
        SysCase{"WordWithBlankInside", {"add user"}, alice, CODE_UNDEFINED, "operation unknown"},
        SysCase{"AddUserMissingEmail",
                {"adduser", "carol", "x"},
                alice,
                CODE_UNDEFINED,
                "Add User: error reading username/password/email params from request"},
        SysCase{"DeleteUserMissingIndex2",
                {"deleteuser", "bob"},
                alice,
                CODE_UNDEFINED,
                "Delete User: error reading username/password params from request"},
        SysCase{
            "UpdateUserMissing", {"updateuser", "bob", "x"}, alice, CODE_UNDEFINED, update_text},
        SysCase{"ConfirmInviteMissing", {"confirminvite"}, alice, CODE_UNDEFINED, update_text},
        SysCase{"InitLocalSessionMissing",
                {"initlocalsession", "bob"},
                alice,
                CODE_UNDEFINED,
                update_text},
        SysCase{"AddRemoteUserMissing", {"addremoteuser"}, alice, CODE_UNDEFINED, update_text},
        SysCase{"InviteUserMissing",
                {"inviteuser"},
                alice,
                CODE_UNDEFINED,
                "Invite User: error reading temp_name/email params from request"},
        SysCase{
            "DeleteUser", {"deleteuser", "bob", "unused"}, "ALICE:password", CODE_OK, "success"},
        SysCase{"DeleteUnknownUser",
                {"deleteuser", "nobody", "unused"},
                alice,
                CODE_FAILED,
                "system command failed"},
        SysCase{"AddRemoteUser", {"addremoteuser", "bob"}, alice, CODE_OK, "success"},
        SysCase{
            "AddRemoteUserWithComma", {"addremoteuser", "bob,eve"}, alice, CODE_FAILED, "failure"},
        SysCase{"InitLocalSessionWithoutToken",
                {"initlocalsession", "bob", ""},
                alice,
                CODE_FAILED,
                "failure"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RecordCase {
    const char* name;
    std::vector<std::string> params;
    std::string auth;
    std::vector<std::string> records;  // in this order, others between them
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

class SysRecords : public testing::WithParamInterface<RecordCase>, public ScratchRouterTest {};

TEST_P(SysRecords, NameTheOperationAndItsOutcomeButNoHash) {
    const LogRecords records;
    run_command("sys", *local_request(GetParam().params, GetParam().auth));
    EXPECT_TRUE(records.in_order(GetParam().records)) << records.text();
    for (const auto& hash : {alice_hash, std::string("8846f7eaee8fb117ad06bdd830b7586c")}) {
        EXPECT_EQ(records.text().find(hash), std::string::npos);
    }
}

// Base64 of alice's NT hash in small letters, ":more" after it.
const std::string hash_data = "ODg0NmY3ZWFlZThmYjExN2FkMDZiZGQ4MzBiNzU4NmM6bW9yZQ==";

INSTANTIATE_TEST_SUITE_P(
    Requests, SysRecords,
    testing::Values(
        RecordCase{"AddUser",
                   {"adduser", "carol", hash_data, " c@x.org "},
                   alice,
                   {"syscmd:execute(Transaction *const pTx) start", "syscmd:AddUser carol",
                    "syscmd:AddUser carol success"}},
        RecordCase{"DeleteUnknownUser",
                   {"deleteuser", "nobody", "unused"},
                   alice,
                   {"syscmd:DelUser nobody", "syscmd:DelUser nobody failed with code=256"}},
        RecordCase{"UpdateUser",
                   {"updateuser", "bob", hash_data, "b@x.org"},
                   alice,
                   {"syscmd:UpdateUser bob", "syscmd:UpdateUser bob success"}},
        RecordCase{"InviteUser",
                   {"inviteuser", " dan@x.org "},
                   alice,
                   {"syscmd:InviteUser  dan@x.org ", "syscmd:InviteUser dan@x.org success"}},
        RecordCase{"ConfirmInvite",
                   {"confirminvite", "eve", hash_data, "eve@x.org"},
                   alice,
                   {"syscmd:confirminvite eve", "syscmd:confirminvite eve success"}},
        RecordCase{"InitLocalSession",
                   {"initlocalsession", "bob", "to\nk"},
                   alice,
                   {"syscmd:initlocalsession bob and token "}},
        RecordCase{"AddRemoteUser", {"addremoteuser", "bob"}, alice, {"syscmd:addremoteused bob"}},
        RecordCase{"UnknownWord", {" nosuch "}, alice, {"syscmd: unknown operation: nosuch"}},
        RecordCase{"NoOperation", {}, alice, {"syscmd: getRequestParam() failed"}},
        RecordCase{"UpdateUserMissing", {"updateuser", "bob"}, alice, {"syscmd:" + update_text}},
        RecordCase{"InviteUserMissing",
                   {"inviteuser"},
                   alice,
                   {"syscmd:Invite User: error reading temp_name/email params from request"}},
        RecordCase{
            "NoAuthInfo", {"adduser"}, "", {"Cannot authentificate user! No auth credentials"}},
        RecordCase{"AuthWithoutColon",
                   {"adduser"},
                   "alice",
                   {"Cannot authentificate user! Auth information in wrong format."}},
        RecordCase{"UnknownUser",
                   {"adduser"},
                   "carol:pw",
                   {"Cannot authentificate user! User is not registered.carol"}}),
    [](const auto& info) { return std::string(info.param.name); });

class SysCommand : public ScratchRouterTest {
  protected:
    bool knows_user(const std::string& name) {
        for (const auto& user : HVS::users::list_users()) {
            if (user.name == name) return true;
        }
        return false;
    }
};

TEST_F(SysCommand, AddsAUserUnderTheUpperCaseHashBeforeAnyColon) {
    const auto transaction = local_request(
        {" \tadduser\n", "carol", b64("8846f7eaee8fb117ad06bdd830b7586c:more"), " c@x.org "},
        alice);
    run_command("sys", *transaction);
    EXPECT_EQ(transaction->getCode(), CODE_OK);
    EXPECT_NE(router.state("users").find("carol\tc@x.org\t" + alice_hash + "\n"), std::string::npos)
        << router.state("users");
}

TEST_F(SysCommand, UpdatesAUserWithTheEmailAsReceived) {
    const auto transaction = local_request(
        {"updateuser", "bob", b64("8846f7eaee8fb117ad06bdd830b7586c"), "b@x.org"}, alice);
    run_command("sys", *transaction);
    EXPECT_EQ(transaction->getCode(), CODE_OK);
    EXPECT_NE(router.state("users").find("bob\tb@x.org\t" + alice_hash), std::string::npos);
}

TEST_F(SysCommand, TakesNoClosingFieldOfARemoteRequestForAnArgument) {
    // Read as arguments, the auth info would become a user name and the callback an address.
    const auto transaction = remote_request("sys", "g1", {"adduser", "carol"}, alice);
    run_command("sys", *transaction);
    EXPECT_EQ(transaction->getCode(), CODE_UNDEFINED);
    EXPECT_EQ(responses(*transaction),
              std::vector<std::string>{
                  "Add User: error reading username/password/email params from request"});
    EXPECT_FALSE(knows_user("carol"));

    const auto remote_user = remote_request("sys", "g2", {"addremoteuser"}, alice);
    run_command("sys", *remote_user);
    EXPECT_EQ(responses(*remote_user), std::vector<std::string>{update_text});
    EXPECT_EQ(router.nvram("quorvane_remote_users").value_or(""), "");
}

TEST_F(SysCommand, DeletesAUserNamedAloneInARemoteRequest) {
    const auto transaction = remote_request("sys", "g1", {"deleteuser", "bob"}, alice);
    run_command("sys", *transaction);
    EXPECT_EQ(transaction->getCode(), CODE_OK);
    EXPECT_FALSE(knows_user("bob"));
}

TEST_F(SysCommand, InvitesAndConfirmsAnInvitation) {
    const auto invite = local_request({"inviteuser", " dan@x.org "}, alice);
    run_command("sys", *invite);
    EXPECT_EQ(invite->getCode(), CODE_OK);
    ASSERT_EQ(HVS::users::list_invited_by_email_users().size(), 1u);

    const auto confirm = local_request(
        {"confirminvite", "dan", b64("8846f7eaee8fb117ad06bdd830b7586c"), "dan@x.org "}, alice);
    run_command("sys", *confirm);
    EXPECT_EQ(confirm->getCode(), CODE_OK);
    EXPECT_TRUE(HVS::users::list_invited_by_email_users().empty());
    EXPECT_TRUE(knows_user("dan"));
}

TEST_F(SysCommand, OpensALocalSessionAndAllowsTheCloudsOrigin) {
    router.set_nvram("quorvane_fetch_url", "https://cloud.example.com/fetch");
    const auto transaction = local_request({"initlocalsession", "bob", "tok"}, alice);
    run_command("sys", *transaction);
    EXPECT_EQ(transaction->getCode(), CODE_OK);
    EXPECT_EQ(router.nvram("quorvane_allow_origin"), "http://cloud.example.com");
    const auto folder = router.path("tmp/quorvane_porvik_tokens");
    ASSERT_EQ(std::distance(boost::filesystem::directory_iterator(folder), {}), 1);
    for (const auto& entry : boost::filesystem::directory_iterator(folder)) {
        Token::RemoveToken(entry.path());
    }
}

TEST_F(SysCommand, LeavesTheOriginAloneWhenNoSessionIsMade) {
    router.set_nvram("quorvane_fetch_url", "https://cloud.example.com/fetch");
    const auto transaction = local_request({"initlocalsession", "bob", "to\nk"}, alice);
    run_command("sys", *transaction);
    EXPECT_EQ(transaction->getCode(), CODE_FAILED);
    EXPECT_FALSE(router.nvram("quorvane_allow_origin").has_value());
}

class Unregister : public ScratchRouterTest {
  protected:
    // The daemon stands in as a process of the test's own, the only one its pidof names.
    void SetUp() override {
        daemon = fork();
        ASSERT_GE(daemon, 0);
        if (daemon == 0) {
            pause();
            _exit(0);
        }
        router.replace_tool("pidof", "[ \"$1\" = qvagentd ] && echo " + std::to_string(daemon));
    }
    void TearDown() override {
        if (daemon > 0) ended_by();
    }
    // Kills what is left of the stand-in daemon and gives the signal that ended it. A signal
    // already sent ends it first, since the one command line has finished when a call returns.
    int ended_by() {
        kill(daemon, SIGKILL);
        int status = 0;
        waitpid(daemon, &status, 0);
        daemon = -1;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    pid_t daemon = -1;
};

TEST_F(Unregister, RunsTheUnregisterToolAndAnswersByItsStatus) {
    const LogRecords records;
    const auto transaction = local_request({"unregister"}, alice);
    run_command("sys", *transaction);
    EXPECT_EQ(records.count_exact("We will call unregister"), 1);
    EXPECT_EQ(transaction->getCode(), CODE_OK);
    EXPECT_EQ(responses(*transaction), std::vector<std::string>{"success"});
    EXPECT_EQ(router.state("unregister.log"), "unregistered\n");
    EXPECT_EQ(ended_by(), SIGTERM);  // also under a shell whose kill knows no "-SIGTERM"
}

TEST_F(Unregister, ReportsAFailingUnregisterTool) {
    router.replace_tool("quorvane_unregister", "cat >/dev/null; exit 1");
    const auto transaction = local_request({"unregister"}, alice);
    run_command("sys", *transaction);
    EXPECT_EQ(transaction->getCode(), CODE_FAILED);
    EXPECT_EQ(responses(*transaction), std::vector<std::string>{"unregister failed"});
}

TEST_F(Unregister, DoesNotRunForARefusedCaller) {
    const auto transaction = local_request({"unregister"}, "alice:wrong");
    run_command("sys", *transaction);
    EXPECT_EQ(transaction->getCode(), CODE_FAILED);
    EXPECT_EQ(router.state("unregister.log"), "");
}

}  // namespace
