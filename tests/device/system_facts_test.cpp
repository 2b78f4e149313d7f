#include "device/facts/system_facts.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/scratch_router.h"

namespace {

TEST(MacList, JoinsEveryRunOfTwelveUpperCaseHexDigitsInOrder) {
    const struct {
        const char *text, *expected;
    } rows[] = {
        {"0A1B2C3D4E5F\n", "0A1B2C3D4E5F"},
        {"0A1B2C3D4E5F\n0A1B2C3D4E60\n", "0A1B2C3D4E5F,0A1B2C3D4E60"},
        {"0A1B2C3D4E5F0A1B2C3D4E60", "0A1B2C3D4E5F,0A1B2C3D4E60"},
        {"0A1B2C3D4E5F7\n", "0A1B2C3D4E5F"},
        {"0a1b2c3d4e5f\n", "UNKNOWN"},
        {"0A:1B:2C:3D:4E:5F\n", "UNKNOWN"},
        {"", "UNKNOWN"},
    };
    for (const auto& row : rows) EXPECT_EQ(HVS::parse_macs(row.text), row.expected) << row.text;
}

using SystemFacts = ScratchRouterTest;

TEST_F(SystemFacts, ComeFromTheRoutersToolsAndNvram) {
    EXPECT_EQ(HVS::get_model(), "QV-R100");
    EXPECT_EQ(HVS::get_version(), "1.0.4");
    EXPECT_EQ(HVS::get_serial(), "QV1234567890");
    EXPECT_EQ(HVS::get_MACs(), "0A1B2C3D4E5F,0A1B2C3D4E60");
    EXPECT_EQ(HVS::get_quorvane_registration_owner(), "owner");
    EXPECT_EQ(HVS::get_hubagent_id(), "hub_1234");
}

TEST_F(SystemFacts, TrimTheToolsOutputAtBothEnds) {
    const struct {
        const char* tool;
        const char* printf_format;
        std::string (*getter)();
        const char* expected;
    } rows[] = {
        {"nasctl_samba", " ABC123\\n", HVS::get_model, "ABC123"},
        {"nasctl_samba", "\\n", HVS::get_version, ""},
        {"system", "\\t SN 0042\\r\\nrev B \\n", HVS::get_serial, "SN 0042\r\nrev B"},
    };
    for (const auto& row : rows) {
        router.replace_tool(row.tool, std::string("printf '") + row.printf_format + "'");
        EXPECT_EQ(row.getter(), row.expected) << row.tool << " " << row.printf_format;
    }
}

TEST_F(SystemFacts, AreEmptyOrUnknownWhenTheToolsFail) {
    router.replace_tool("nasctl_samba", "exit 1");
    router.replace_tool("system", "echo 'no such key' >&2; exit 1");
    router.replace_tool("macfetch", "echo 'sh: macfetch: not found' >&2; exit 127");
    EXPECT_EQ(HVS::get_model(), "");
    EXPECT_EQ(HVS::get_version(), "");
    EXPECT_EQ(HVS::get_serial(), "");
    EXPECT_EQ(HVS::get_MACs(), "UNKNOWN");
}

TEST_F(SystemFacts, MacsAreAlsoSoughtInTheToolsErrorOutput) {
    router.replace_tool("macfetch", "echo 'lan 0A1B2C3D4E5F' >&2");
    EXPECT_EQ(HVS::get_MACs(), "0A1B2C3D4E5F");
}

TEST_F(SystemFacts, OwnerAndAgentIdAreEmptyWhenNvramLacksThem) {
    ASSERT_EQ(std::remove(router.path("nvram.db").c_str()), 0);
    EXPECT_EQ(HVS::get_quorvane_registration_owner(), "");
    EXPECT_EQ(HVS::get_hubagent_id(), "");
}

TEST(FixedFacts, AreTheSameOnEveryDevice) {
    const struct {
        std::string (*getter)();
        const char* expected;
    } rows[] = {
        {HVS::get_memory_amount, "256"},     {HVS::get_cpu_number, "0"},
        {HVS::get_cpu_frequency, "1000"},    {HVS::get_language, "en-en"},
        {HVS::get_firmware_name, ""},        {HVS::get_fw_image_size, ""},
        {HVS::get_fw_image_description, ""},
    };
    for (const auto& row : rows) EXPECT_EQ(row.getter(), row.expected);
    const std::string url = HVS::get_fw_image_url();
    EXPECT_EQ(url.rfind("http://", 0), 0u) << url;
    EXPECT_EQ(url.substr(url.size() - 9), "/product/") << url;
}

}  // namespace
