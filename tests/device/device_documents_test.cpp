#include "device/facts/device_documents.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "build_settings.h"
#include "qvagent/device_facts.h"
#include "tests/support/scratch_router.h"
#include "tests/support/well_formed_xml.h"

namespace {

HVS::DeviceIdentity living_room() {
    return {"Living room",       "QX-300",     "SN42",         "br0",
            "00:11:22:aa:bb:cc", "192.0.2.10", "255.255.255.0"};
}

const char* const living_room_answer =
    R"({ "hostname":"Living room", "model":"QX-300", "index":"SN42", )"
    R"("forced":false, "managed":true, "registered":true, )"
    R"("network":[{ "IF_Name":"br0", "MAC_Address":"00:11:22:aa:bb:cc", )"
    R"("IPv4_Address":"192.0.2.10", "IPv4_Netmask":"255.255.255.0", )"
    R"("IPv6_Address":"unknown", "IPv6_Netmask":"unknown" }]})";

/// The description of the living room's router, written out line by line.
std::string living_room_description(const std::string& friendly_name,
                                    const std::string& presentation_url) {
    return "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">\n"
           "<device xmlns:pnpx=\"http://schemas.microsoft.com/windows/pnpx/2005/11\">\n"
           "<pnpx:X_deviceCategory>Router</pnpx:X_deviceCategory>\n"
           "<deviceType>urn:schemas-upnp-org:device:1</deviceType>\n"
           "<friendlyName>" +
           friendly_name +
           "</friendlyName>\n"
           "<manufacturer>Vardexo</manufacturer>\n"
           "<manufacturerURL>" +
           qvagent::build::maker_url +
           "</manufacturerURL>\n"
           "<modelName>QX-300</modelName>\n"
           "<modelNumber>QX-300</modelNumber>\n"
           "<serialNumber>SN42</serialNumber>\n"
           "<UDN>uuid:" +
           qvagent::build::device_uuid +
           "</UDN>\n"
           "<presentationURL>" +
           presentation_url +
           "</presentationURL>\n"
           "<modelDescription>QX-300</modelDescription>\n"
           "</device>\n"
           "</root>\n";
}

TEST(DiscoveryAnswer, IsOneLineOfJsonInItsFixedOrder) {
    EXPECT_EQ(HVS::discovery_document(living_room()), living_room_answer);
}

TEST(DiscoveryAnswer, EscapesTheDevicesTexts) {
    HVS::DeviceIdentity device = living_room();
    device.friendly_name = "Bob's \"den\" \\ 1\n";
    device.model = std::string("A\x01\x1f", 3);
    const std::string answer = HVS::discovery_document(device);
    EXPECT_NE(answer.find(R"("hostname":"Bob's \"den\" \\ 1\u000a")"), std::string::npos) << answer;
    EXPECT_NE(answer.find(R"("model":"A\u0001\u001f")"), std::string::npos) << answer;
}

// A strict UTF-8 JSON reader refuses the whole line for one byte that is no UTF-8.
TEST(DiscoveryAnswer, CarriesWhatIsNoUtf8AsReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        const char* what;
        std::string name, written;
    } rows[] = {
        {"latin-1", "caf\xE9", "caf" + fffd},
        {"encoded surrogate", "a\xED\xA0\x80", "a" + fffd + fffd + fffd},
        {"U+FFFF", "a\xEF\xBF\xBF", "a" + fffd},
        {"overlong slash", "a\xC0\xAF", "a" + fffd + fffd},
        {"cut short", "a\xE2\x82", "a" + fffd + fffd},
        {"well-formed", "Caf\xC3\xA9 \xF0\x9F\x98\x80", "Caf\xC3\xA9 \xF0\x9F\x98\x80"},
    };
    for (const auto& row : rows) {
        HVS::DeviceIdentity device = living_room();
        device.friendly_name = row.name;
        const std::string answer = HVS::discovery_document(device);
        EXPECT_EQ(answer.substr(0, answer.find(", \"model\"")),
                  "{ \"hostname\":\"" + row.written + "\"")
            << row.what;
    }
}

TEST(DeviceDescription, IsFifteenLinesOfUpnpXml) {
    HVS::DeviceIdentity device = living_room();
    device.friendly_name = "Tom & <Jerry>";
    EXPECT_EQ(HVS::description_document(device),
              living_room_description("Tom &amp; &lt;Jerry&gt;", "http://192.0.2.10"));
}

TEST(DeviceDescription, CarriesWhatXmlCannotAsReplacementCharacters) {
    HVS::DeviceIdentity device = living_room();
    device.friendly_name = "Den\x01\x1b\xff";
    const std::string description = HVS::description_document(device);
    EXPECT_EQ(description, living_room_description("Den\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
                                                   "http://192.0.2.10"));
    EXPECT_TRUE(is_well_formed_xml(description));
}

TEST(DeviceDescription, WritesACarriageReturnSoThatItReadsBack) {
    HVS::DeviceIdentity device = living_room();
    device.friendly_name = "Den\r\nTwo";
    const std::string description = HVS::description_document(device);
    EXPECT_EQ(description, living_room_description("Den&#13;\nTwo", "http://192.0.2.10"));
    EXPECT_EQ(xml_element_text(description, "friendlyName"), "Den\r\nTwo");
}

TEST(DeviceDocuments, AreCutTo4095Bytes) {
    HVS::DeviceIdentity device = living_room();
    device.friendly_name.assign(5000, 'x');
    EXPECT_EQ(HVS::discovery_document(device).size(), 4095u);
    EXPECT_EQ(HVS::description_document(device).size(), 4095u);
}

using DeviceOnTheLan = ScratchRouterTest;

TEST_F(DeviceOnTheLan, AnswersDiscoveryWithTheRoutersFacts) {
    EXPECT_EQ(HVS::get_discovery_responce(),
              R"({ "hostname":"Home Router", "model":"QV-R100", "index":"QV1234567890", )"
              R"("forced":false, "managed":true, "registered":true, )"
              R"("network":[{ "IF_Name":"br0", "MAC_Address":"0a:1b:2c:3d:4e:5f", )"
              R"("IPv4_Address":"192.0.2.10", "IPv4_Netmask":"255.255.255.0", )"
              R"("IPv6_Address":"unknown", "IPv6_Netmask":"unknown" }]})");
}

TEST_F(DeviceOnTheLan, DescribesItselfWithTheRoutersFacts) {
    router.set_nvram("friendly_name", "Living room");
    router.replace_tool("nasctl_samba", "echo QX-300");
    router.replace_tool("system", "echo SN42");
    EXPECT_EQ(HVS::nas_service_info(), living_room_description("Living room", "http://192.0.2.10"));
}

TEST_F(DeviceOnTheLan, StillAnswersWithoutNameOrAddress) {
    ASSERT_EQ(std::remove(router.path("nvram.db").c_str()), 0);
    router.replace_tool("ifconfig", "exit 1");
    router.replace_tool("nasctl_samba", "echo QX-300");
    router.replace_tool("system", "echo SN42");
    EXPECT_EQ(HVS::get_discovery_responce(),
              R"({ "hostname":"", "model":"QX-300", "index":"SN42", )"
              R"("forced":false, "managed":true, "registered":true, )"
              R"("network":[{ "IF_Name":"br0", "MAC_Address":"0a:1b:2c:3d:4e:5f", )"
              R"("IPv4_Address":"", "IPv4_Netmask":"", )"
              R"("IPv6_Address":"unknown", "IPv6_Netmask":"unknown" }]})");
    EXPECT_EQ(HVS::nas_service_info(), living_room_description("", "http://"));
}

using AgentServer = ScratchRouterTest;

TEST_F(AgentServer, StartScriptRunsAtEveryCallWhileItExists) {
    HVS::start_nas_service();
    HVS::start_nas_service();
    EXPECT_EQ(router.state("run_server.log"), "started\nstarted\n");

    ASSERT_EQ(std::remove(router.path("opt/qvagent/run_server.sh").c_str()), 0);
    HVS::start_nas_service();
    EXPECT_EQ(router.state("run_server.log"), "started\nstarted\n");
    EXPECT_EQ(HVS::get_build_version(), "version 1.1.7");
}

}  // namespace
