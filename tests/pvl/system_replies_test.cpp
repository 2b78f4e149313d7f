// The replies about the device itself, read from the scratch router.

#include <gtest/gtest.h>

#include <string>

#include "answered_commands.h"
#include "build_settings.h"
#include "tests/support/scratch_router.h"

namespace {

using pvl_test::answer;
using pvl_test::got;

std::string get(const std::string& id, const std::string& type) {
    return answer("<xs:get id=\"c1\" resource-id=\"" + id + "\" resource-type=\"" + type + "\"/>");
}

using SystemReplies = ScratchRouterTest;

TEST_F(SystemReplies, TellTheSystemFactsInSixteenElements) {
    EXPECT_EQ(get("SystemInfo", "SystemInfo"),
              got("SystemInfo", "SystemInfo", R"(            <SystemInfo>
                <Model>QV-R100</Model>
                <Serial>QV1234567890</Serial>
                <Firmware_Name/>
                <Firmware_Version>1.0.4</Firmware_Version>
                <Memory>256</Memory>
                <CPU_Number>0</CPU_Number>
                <CPU_Frequency>1000</CPU_Frequency>
                <MAC_Address>0A1B2C3D4E5F,0A1B2C3D4E60</MAC_Address>
                <Language>en-en</Language>
                <Raid_Level/>
                <HDD_Vendor/>
                <HDD_Model/>
                <HDD_Serial/>
                <HDD_Firmware/>
                <Registered/>
                <Raid/>
            </SystemInfo>
)"));
}

TEST_F(SystemReplies, TellWhatTheToolsCannotSayAsEmptyValues) {
    router.replace_tool("nasctl_samba", "exit 1");
    router.replace_tool("system", "exit 1");
    router.replace_tool("macfetch", "echo no addresses here");
    EXPECT_EQ(get("SystemInfo", "SystemInfo"),
              got("SystemInfo", "SystemInfo", R"(            <SystemInfo>
                <Model/>
                <Serial/>
                <Firmware_Name/>
                <Firmware_Version/>
                <Memory>256</Memory>
                <CPU_Number>0</CPU_Number>
                <CPU_Frequency>1000</CPU_Frequency>
                <MAC_Address>UNKNOWN</MAC_Address>
                <Language>en-en</Language>
                <Raid_Level/>
                <HDD_Vendor/>
                <HDD_Model/>
                <HDD_Serial/>
                <HDD_Firmware/>
                <Registered/>
                <Raid/>
            </SystemInfo>
)"));
}

TEST_F(SystemReplies, AnswerTheFixedResourcesWithTheirFixedElements) {
    const struct {
        const char *id, *type, *content;
    } rows[] = {
        {"HealthInfo", "Health_Collection", "            <Health_Collection/>\n"},
        {"", "lun_collection", "            <LUN_Collection/>\n"},
        {"aggregate", "aggregate_collection", "            <aggregate_collection/>\n"},
        {"FW_Broker", "FirmwareProgress",
         "            <FirmwareProgress value=\"0\" state=\"idle\"/>\n"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(get(row.id, row.type), got(row.id, row.type, row.content)) << row.type;
    }
}

TEST_F(SystemReplies, TellTheFirmwareImage) {
    EXPECT_EQ(get("FW_Broker", "FirmwareImage"),
              got("FW_Broker", "FirmwareImage",
                  "            <FirmwareImage resource-id=\"FW_Broker\" "
                  "resource-type=\"FirmwareImage\">\n"
                  "                <FirmwareImage_version>1.0.4</FirmwareImage_version>\n"
                  "                <FirmwareImage_size/>\n"
                  "                <FirmwareImage_description/>\n"
                  "                <FirmwareImage_url>http://" +
                      std::string(qvagent::build::firmware_host) +
                      "/product/</FirmwareImage_url>\n"
                      "            </FirmwareImage>\n"));
}

TEST_F(SystemReplies, ListTheOwnerThenInvitationsThenUsersEachReversedForTheRemoteApp) {
    ASSERT_EQ(router
                  .run({"nasctl_users", "-add", "-id", "*email_invite*", "-email",
                        "eve@example.com", "-password", "31D6CFE0D16AE931B73C59D7E0C089C0"})
                  .status,
              0);
    ASSERT_EQ(router
                  .run({"nasctl_users", "-add", "-id", "*email_invite*", "-email",
                        "fay@example.com", "-password", "31D6CFE0D16AE931B73C59D7E0C089C0"})
                  .status,
              0);
    EXPECT_EQ(get("Remote", "Remote:App"),
              got("Remote", "Remote:App",
                  R"(            <Remote resource-id="Remote" resource-type="Remote:App">
                <Shares Type="File">
                    <Share Path="/" Name="" Username="" Password="" Authentication="false">
                        <AccessList>
                            <User FullName="" UserName="owner"/>
                            <User FullName="*email invite*" Channel="4" UserName="fay@example.com"/>
                            <User FullName="*email invite*" Channel="4" UserName="eve@example.com"/>
                            <User FullName="" UserName="bob"/>
                            <User FullName="" UserName="alice"/>
                            <User FullName="" UserName="owner"/>
                        </AccessList>
                    </Share>
                </Shares>
            </Remote>
)"));
}

TEST_F(SystemReplies, OfferTheRemoteAppOneNamelessUserWhenNobodyIsKnown) {
    router.replace_tool("nasctl_users", "exit 0");
    router.set_nvram("quorvane_registration_owner", "");
    EXPECT_EQ(get("Remote", "Remote:App"),
              got("Remote", "Remote:App",
                  R"(            <Remote resource-id="Remote" resource-type="Remote:App">
                <Shares Type="File">
                    <Share Path="/" Name="" Username="" Password="" Authentication="false">
                        <AccessList>
                            <User FullName="" UserName=""/>
                        </AccessList>
                    </Share>
                </Shares>
            </Remote>
)"));
}

TEST_F(SystemReplies, ShowTheLanLinkOnlyWithLocalAccessOn) {
    const char* const link_list = "network_link_list";
    const char* const collection = "network_link_collection";
    EXPECT_EQ(get(link_list, collection),
              got(link_list, collection, "            <network_link_collection/>\n"));

    router.set_nvram("quorvane_use_porvik", "1");
    EXPECT_EQ(get(link_list, collection),
              got(link_list, collection, R"(            <network_link_collection>
                <network_link resource-id="br0">
                    <ip>192.0.2.10</ip>
                </network_link>
            </network_link_collection>
)"));

    router.replace_tool("ifconfig", "exit 1");
    EXPECT_EQ(get(link_list, collection),
              got(link_list, collection, R"(            <network_link_collection>
                <network_link resource-id="br0">
                    <ip/>
                </network_link>
            </network_link_collection>
)"));
}

}  // namespace
