// The records that the user, share and share-test operations write, word for word and in the
// order of their steps.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "device/shares/permissions.h"
#include "device/shares/share_changes.h"
#include "device/shares/shares.h"
#include "device/tools/run_tool.h"
#include "device/users/users.h"
#include "tests/device/record_checks.h"

namespace {

using HVS::shares::share;

share addition(const std::string& volume, const std::string& name) {
    share request;
    request.properties = {{"Volume_Id", volume}, {"Share_Name", name}};
    return request;
}

share edition(const std::string& current, const std::string& name) {
    share request;
    request.id = current;
    request.name = name;
    return request;
}

HVS::shares::protocol protocol_named(const std::string& name) {
    HVS::shares::protocol access;
    access.name = name;
    return access;
}

TEST(DeviceRecords, UserChangesAndListingsSayWhatTheyRunAndFind) {
    run_apart([](const ScratchRouter&) {
        HVS::exec_ext_app(nullptr, true);
        HVS::users::add_user("carol", "pw", "carol@x.org");
        HVS::users::update_user("carol", "pw2", "carol@x.org");
        HVS::users::update_user_using_nthashed_password("carol", "AB12", "carol@x.org");
        HVS::users::remove_user("carol");
        HVS::users::add_user_by_email("guest@x.org");
        HVS::users::add_user("a b", "pw", "");
        HVS::users::add_remote_user("a,b");
        HVS::users::list_users();
        HVS::users::list_invited_by_email_users();
        return messages{
            "Launch exec_ext_app with NULL",
            "nasctl_users -add -id carol -email carol@x.org -password",
            "update user command nasctl_users -update -id carol -email carol@x.org -password",
            "MD4 password: ",
            "update user command nasctl_users -update -id carol -email carol@x.org -password",
            "delete user command : nasctl_users -delete -id carol",
            "nasctl_users -add -id *email_invite* -email guest@x.org -password",
            "Refused user change: white space in the user name, hash or e-mail address",
            "Refused remote user: a name cannot hold \",\"",
            "users command output: owner\towner@example.com\t",
            "user found:owner -- owner@example.com",
            "user found:alice -- alice@example.com",
            "user found:bob -- bob@example.com",
            "end of users.",
            "*email_invite* -- guest@x.org",
        };
    });
}

// Shares of a listing of its own: one without an access list, one on the whole first volume
// (everyone reads, guests and alice write, bob reads), one on no volume.
const char* const three_shares = R"(cat <<'END'
1 0 0 "bare" "C:\bare"
2 0 0 "whole" "C:\" cifs:(everyone,anonymous,alice,bob:anonymous,alice),http:(:),
3 0 0 "lost" "Z:\lost" cifs:(bob:),
END
)";

TEST(DeviceRecords, ShareListingWalksEachLineWithItsVolumesAndUsers) {
    run_apart([](const ScratchRouter& router) {
        router.replace_tool("nasctl_shares", three_shares);
        HVS::shares::list_shares();
        const std::string v0 = router.volume(0);
        const std::string v1 = router.volume(1);
        const messages walk_first = {"desc usb0", "path on fs " + v0, "local path of share C:\\"};
        messages expected = {"list_shares command: nasctl_shares -list_shares ", "answer --- "};
        const auto line = [&](const std::string& local, const messages& after) {
            expected.push_back(" ssss 6");
            expected.push_back("********************* GOT VOLUMES ******************** 2");
            expected.insert(expected.end(), walk_first.begin(), walk_first.end());
            expected.push_back("local path " + local);
            expected.insert(expected.end(), after.begin(), after.end());
        };
        line("C:\\bare", {"drive is found in path. Using real path: " + v0 + "/bare"});
        line("C:\\", {"v->drive == path. Using real path: " + v0,
                      "Users are everyone,anonymous,alice,bob:anonymous,alice", "Found new user",
                      "everyone", "Found new user", "anonymous", "Anonymous access enabled",
                      "Found new user", "alice", "Found new user", "bob"});
        line("Z:\\lost", {"desc usb1", "path on fs " + v1, "local path of share D:\\",
                          "local path Z:\\lost", "Users are bob:", "Found new user", "bob",
                          "Cannot find path in nasctl_samba!! Z:\\lost"});
        return expected;
    });
}

TEST(DeviceRecords, ShareChangesSayWhatTheyRunAndWhyTheyRefuse) {
    run_apart([](const ScratchRouter& router) {
        share unnamed = addition("usb0", "films");
        unnamed.properties.erase("Share_Name");
        HVS::shares::add_share(unnamed);
        HVS::shares::add_share(addition("usb7", "films"));
        std::ofstream(router.volume(0) + "/taken") << "a file";
        HVS::shares::add_share(addition("usb0", "taken"));
        share films = addition("usb0", "films");
        films.protocols.push_back(protocol_named("cifs"));
        films.protocols.back().users = {{"101", "ReadWrite", ""}, {"999", "ReadOnly", ""}};
        HVS::shares::add_share(films);
        share guests = edition("music", "Musik");
        guests.protocols.push_back(protocol_named("cifs"));
        guests.protocols.back().properties = {{"Allow_Guest_Access", "1"}};
        HVS::shares::edit_share(guests);
        HVS::shares::edit_share(edition("Music", ""));
        HVS::shares::delete_share("Music");
        HVS::shares::delete_share("films");
        return messages{
            "entered add_share:",
            "share_add: exception! 1",
            "entered add_share:",
            "HVS::shares::add_share : drive is empty usb7",
            "entered add_share:",
            "share_add: nasctl_shares -add_share -localPath=C:/taken/ -shareName=taken -cifs=: "
            "-http=: -afp=:",
            "cannot create directory for share - there is a file with the same name.",
            "entered add_share:",
            "share_add: user_id = 101",
            "cannot find user with user_id = 999",
            "share_add: user_id = 999",
            "share_add: nasctl_shares -add_share -localPath=C:/films/ -shareName=films "
            "-cifs=alice:alice -http=: -afp=:",
            "entered edit_share: Musik",
            "adding anonymous access",
            "share_edit command: nasctl_shares -edit_share -currentShareName=music "
            "-localPath=C:/music -shareName=music -cifs=anonymous:anonymous -http=: -afp=:",
            "entered edit_share: ",
            "cannot find share with name Music",
            "Cannot delete share: share with this name not found Music",
            "delete share command nasctl_shares -delete_share -shareName=films",
        };
    });
}

TEST(DeviceRecords, ShareChecksSayWhichShareDecidedAndWhy) {
    run_apart([](const ScratchRouter& router) {
        router.replace_tool("nasctl_shares", three_shares);
        const std::string v0 = router.volume(0);
        const std::string bare = v0 + "/bare/x";
        HVS::shares::has_read_permission("", bare);
        HVS::shares::has_read_permission("alice", v0 + "/x/../y");
        HVS::shares::has_write_permission("bob", v0 + "/y");
        HVS::shares::has_write_permission("carol", "/etc//passwd");
        const std::string normal =
            "get_real_path input: \"" + bare + "\" and output \"" + bare + "\"";
        return messages{
            normal,
            "path is " + bare + " ; and real path is " + bare,
            "checking share with path " + v0 + "/bare",
            "Cannot find any protocol",
            "HVS::shares::has_read_permission - cannot find share with path " + bare,
            "get_real_path input: \"" + v0 + "/x/../y\" and output \"" + v0 + "/y\"",
            "path is " + v0 + "/x/../y ; and real path is " + v0 + "/y",
            "checking share with path " + v0 + "/bare",
            "checking share with path " + v0,
            "Path is found",
            "User is alice need alice",
            "Path is " + v0 + "/bare",
            "Path is " + v0,
            "Path is found",
            "User is alice need bob",
            "User is bob need bob",
            "User hasn't permission to write. User bob has ReadOnly permissions.",
            "Path is " + v0 + "/bare",
            "Path is " + v0,
            "Path is ",
            "HVS::shares::has_write_permission - cannot find share with path /etc//passwd",
        };
    });
}

}  // namespace
