// A remote "pvl" request on its whole road: from the request string through the worker pool,
// the authentication and the document to the reply envelope at a loopback cloud. Records are
// captured at trace level, and none may hold the caller's password, its hash or the auth field.

#include <gtest/gtest.h>
#include <qvagent/Handler.h>
#include <qvagent/Transaction.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/base64.h"
#include "device/users/users.h"
#include "tests/support/log_capture.h"
#include "tests/support/loopback_cloud.h"
#include "tests/support/scratch_router.h"
#include "tests/support/well_formed_xml.h"

namespace {

const std::string password = "Zebra-Quartz-91";

class PvlRemoteRoad : public ScratchRouterTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(HVS::users::add_user("gina", password, "gina@example.com"), 0);
    }

    // The envelope that reaches the cloud for a request carrying `document` and `auth_info`.
    std::string envelope_for(const std::string& document, const std::string& auth_info,
                             const std::string& guid = "guid-7") {
        const std::string request = "pvl:" + guid + ":0:" + base64_encode(document) + ":" +
                                    base64_encode(auth_info) + ":" +
                                    base64_encode(cloud.url("/reply"));
        EXPECT_TRUE(Handler().execute(std::make_shared<Transaction>(request, false)));
        const auto posted = cloud.next_request();
        if (!posted) return "nothing posted";
        EXPECT_EQ(posted->path, "/reply");
        return posted->body;
    }

    LoopbackCloud cloud;
    LogRecords records;
};

std::string envelope(const std::string& code, const std::string& value) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<request moniker=\"/root/devices\" method=\"sendpvl\" code=\"" +
           code +
           "\">\n"
           "    <body type=\"pvl\">\n"
           "        <guid>guid-7</guid>\n"
           "        <value>" +
           value +
           "</value>\n"
           "    </body>\n"
           "</request>\n";
}

const std::string document = R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device">)"
                             R"(<xs:transaction id="t1"><xs:get id="c1" resource-id="Nothing" )"
                             R"(resource-type="Here"/></xs:transaction></r>)";

TEST_F(PvlRemoteRoad, AnswersAnAuthenticatedRequestAtTheCallbackAddress) {
    EXPECT_EQ(envelope_for(document, "GINA:" + password),
              envelope("0",
                       "&lt;?xml version=\"1.0\" encoding=\"UTF-8\"?&gt;\n"
                       "&lt;xs:pvl xmlns:xs=\"urn:pvl\" src=\"device\" dst=\"cloud\"&gt;\n"
                       "    &lt;xs:transaction ref-id=\"t1\" type=\"0\"&gt;\n"
                       "        &lt;xs:response ref-id=\"c1\" status=\"success\"&gt;\n"
                       "            &lt;xs:result&gt;\n"
                       "                &lt;xs:get-s resource-id=\"Nothing\" "
                       "resource-type=\"Here\"&gt;\n"
                       "                    &lt;Nothing/&gt;\n"
                       "                &lt;/xs:get-s&gt;\n"
                       "            &lt;/xs:result&gt;\n"
                       "        &lt;/xs:response&gt;\n"
                       "    &lt;/xs:transaction&gt;\n"
                       "&lt;/xs:pvl&gt;\n"));
}

TEST_F(PvlRemoteRoad, RefusesAWrongPasswordAndChangesNothingThatTheRightOneChanges) {
    const std::string folder = router.volume(0) + "/music/made";
    const std::string mkdir = R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device">)"
                              R"(<xs:transaction id="t1"><xs:command id="c1" )"
                              R"(resource-id="FSMkdir" resource-type="FSMkdir"><m )"
                              R"(method="fs.mkdir"><p name="path">)" +
                              folder + "</p></m></xs:command></xs:transaction></r>";
    EXPECT_EQ(envelope_for(mkdir, "gina:" + password + "x"),
              envelope("1", "Cannot authentificate user! User is not registered."));
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(records.count_exact("Cannot authentificate user! User is not registered.gina"), 1);

    envelope_for(mkdir, "gina:" + password);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(PvlRemoteRoad, NeverTakesTheAuthFieldForAMissingDocument) {
    const std::string request = "pvl:guid-7:0:" + base64_encode("gina:" + password) + ":" +
                                base64_encode(cloud.url("/reply"));
    EXPECT_TRUE(Handler().execute(std::make_shared<Transaction>(request, false)));
    const auto posted = cloud.next_request();
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->body, envelope("1", "failed extracting PVL param from request"));
}

TEST_F(PvlRemoteRoad, AnswersInWellFormedXmlWhateverNamesTheDeviceHolds) {
    const std::string folder = router.volume(0) + "/music/odd";
    std::filesystem::create_directories(folder);
    for (const char* name : {"a\x01"
                             "b",
                             "\x1b[31mred", "bad\xff\xfe.bin", "x]]>y"}) {
        std::ofstream(folder + "/" + name) << "x";
    }
    ASSERT_EQ(HVS::users::add_user("eve", password, "e\x02ve\x1b@example.com"), 0);
    const std::string grab = R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device">)"
                             R"(<xs:transaction id="t1"><xs:get id="c1" resource-id="Users" )"
                             R"(resource-type="Cloud_User_Collection"/><xs:command id="c2" )"
                             R"(resource-id="FSGrabNode" resource-type="FSGrabNode"><m )"
                             R"(method="fs.grab"><p name="path">)" +
                             folder + "</p></m></xs:command></xs:transaction></r>";

    const std::string posted = envelope_for(grab, "gina:" + password, "guid\x01\x1b");

    // Each level is a document of its own to the cloud: the envelope, the PVL answer in its
    // value, and the folder listing in the answer's CDATA section.
    ASSERT_TRUE(is_well_formed_xml(posted));
    const std::string fffd = "\xEF\xBF\xBD";
    EXPECT_EQ(xml_element_text(posted, "guid"), "guid" + fffd + fffd);
    const std::string answer = xml_element_text(posted, "value");
    ASSERT_TRUE(is_well_formed_xml(answer));
    EXPECT_NE(answer.find("<Email_Address>e" + fffd + "ve" + fffd + "@example.com</Email_Address>"),
              std::string::npos)
        << answer;
    const std::string listing = xml_element_text(answer, "command-s");
    ASSERT_TRUE(is_well_formed_xml(listing));
    for (const std::string& name : {"a" + fffd + "b", fffd + "[31mred",
                                    "bad" + fffd + fffd + ".bin", std::string("x]]&gt;y")}) {
        EXPECT_NE(listing.find("n=\"" + name + "\""), std::string::npos) << name << "\n" << listing;
    }
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

TEST_F(PvlRemoteRoad, WritesNoRecordHoldingThePasswordItsHashOrTheAuthField) {
    envelope_for(document, "gina:" + password);
    envelope_for(document, "gina:" + password + "x");
    const std::string request = "pvl:guid-8:0:" + base64_encode("gina:" + password) + ":" +
                                base64_encode(cloud.url("/reply"));
    Handler().execute(std::make_shared<Transaction>(request, false));
    ASSERT_TRUE(cloud.next_request());

    const std::string text = lower(records.text());
    ASSERT_NE(text.find("sendpvl"), std::string::npos) << "no trace records were captured";
    for (const std::string& secret :
         {password, password + "x", HVS::users::make_md4_password(password),
          HVS::users::make_md4_password(password + "x"), base64_encode("gina:" + password),
          base64_encode("gina:" + password + "x")}) {
        EXPECT_EQ(text.find(lower(secret)), std::string::npos) << secret;
    }
}

}  // namespace
