// Values that a caller chooses, sent to the stand-in host as a caller sends them: user names,
// e-mail addresses, hashes and share names reach the router's tools as data, never as shell
// text, and none of them can add a line or a column to a tool's listing.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <string>
#include <vector>

#include "core/base64.h"
#include "host_process.h"
#include "tests/support/scratch_router.h"

namespace {

namespace fs = boost::filesystem;

const std::string hash = "0123456789ABCDEF0123456789ABCDEF";

class InjectionAttacks : public ScratchRouterTest {
  protected:
    HostRun sys(const std::vector<std::string>& words) const {
        std::vector<std::string> args = {"local", "sys"};
        args.insert(args.end(), words.begin(), words.end());
        return run_host(args, "", {{"QVAGENT_AUTH", "alice:password"}});
    }

    HostRun add_share(const std::string& name) const {
        const std::string document =
            R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device"><xs:transaction id="t1">)"
            R"(<xs:add id="c1" c-resource-id="Shares" resource-type="Share"><Share_Collection>)"
            "<Share><Property_List><Volume_Id>usb0</Volume_Id><Share_Name><![CDATA[" +
            name +
            "]]></Share_Name></Property_List></Share></Share_Collection></xs:add>"
            "</xs:transaction></r>";
        return run_host({"local", "pvl", "0", document});
    }

    // Shell text that would make the file `mark` if a shell read it, with no "/" or double quote,
    // which a share name may not hold.
    std::vector<std::string> payloads() const {
        const std::string touch = "cd${IFS}$QVAGENT_ROOT&&touch${IFS}marked";
        return {"$(" + touch + ")", "`" + touch + "`", ";" + touch,
                "|" + touch,        "&&" + touch,      "'$(" + touch + ")'"};
    }

    const std::string mark = router.path("marked");
};

TEST_F(InjectionAttacks, UserValuesReachTheUserToolAsData) {
    for (const auto& payload : payloads()) {
        const std::string name = "u" + payload;
        const std::string email = "e" + payload + "@example.com";
        const std::string changed = "f" + payload + "@example.com";
        EXPECT_EQ(sys({"adduser", name, base64_encode(hash), email}).out, "success\n") << name;
        EXPECT_EQ(sys({"updateuser", name, base64_encode(hash), changed}).out, "success\n");
        EXPECT_NE(router.state("users").find(name + "\t" + changed + "\t" + hash + "\n"),
                  std::string::npos)
            << router.state("users");
        EXPECT_EQ(sys({"inviteuser", email}).out, "success\n");
        EXPECT_NE(router.state("users").find("*email_invite*\t" + email + "\t"), std::string::npos);
        EXPECT_EQ(sys({"deleteuser", name, "x"}).out, "success\n");
        EXPECT_EQ(router.state("users").find(name + "\t"), std::string::npos);
        EXPECT_FALSE(fs::exists(mark)) << payload;
    }
}

TEST_F(InjectionAttacks, ShareNamesReachTheShareToolAsData) {
    for (const auto& payload : payloads()) {
        const std::string name = "s" + payload;
        const HostRun run = add_share(name);
        EXPECT_NE(run.out.find("status=\"success\""), std::string::npos) << name << run.out;
        EXPECT_NE(router.state("shares").find("\t" + name + "\t"), std::string::npos)
            << router.state("shares");
        EXPECT_TRUE(fs::is_directory(router.volume(0) + "/" + name));
        EXPECT_FALSE(fs::exists(mark)) << payload;
    }
}

// A line break, a tab or a blank in the wrong place would start a line or a column of the tool's
// listing: a user with a hash of the sender's choice, or a share with the sender's access list.
TEST_F(InjectionAttacks, ValuesThatWouldForgeAListedEntryAreRefused) {
    const std::string users = router.state("users");
    const std::string shares = router.state("shares");
    const std::string forged = "mallory\tm@example.com\t" + hash;
    const std::vector<std::vector<std::string>> requests = {
        {"adduser", "eve\n" + forged, base64_encode(hash), "e@example.com"},
        {"adduser", "eve", base64_encode(hash), "e@example.com\n" + forged},
        {"adduser", "eve", base64_encode(hash + "\n" + forged), "e@example.com"},
        {"adduser", "eve mallory", base64_encode(hash), "e@example.com"},
        {"updateuser", "bob", base64_encode(hash), "b@example.com " + hash},
        {"inviteuser", "i@example.com\n" + forged},
        {"confirminvite", "eve\n" + forged, base64_encode(hash), "e@example.com"},
    };
    for (const auto& request : requests) {
        const HostRun run = sys(request);
        EXPECT_NE(run.out, "success\n") << request[1];
        EXPECT_EQ(exit_code(run.status), 1) << request[1];
    }
    EXPECT_EQ(router.state("users"), users);

    for (const std::string name :
         {"x\" \"C:\\music\" cifs:(mallory:mallory),", "x\n1 0 0 \"y\" \"C:\\y\"", "x\ty"}) {
        const HostRun run = add_share(name);
        EXPECT_NE(run.out.find("status=\"failed\""), std::string::npos) << name << run.out;
    }
    EXPECT_EQ(router.state("shares"), shares);
}

}  // namespace
