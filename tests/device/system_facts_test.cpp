#include "device/system_facts.h"

#include <gtest/gtest.h>

#include "core/nvram_helpers.h"
#include "tests/device/tool_bench.h"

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

TEST(SystemFacts, TrimTheToolsOutputAtBothEnds) {
    ToolBench bench;
    const struct {
        const char* tool;
        const char* printed;
        std::string (*getter)();
        const char* expected;
    } rows[] = {
        {"nasctl_samba", " ABC123\n", HVS::get_model, "ABC123"},
        {"nasctl_samba", "\n", HVS::get_version, ""},
        {"system", "\t SN 0042\r\nrev B \n", HVS::get_serial, "SN 0042\r\nrev B"},
        {"macfetch", "br0 0A1B2C3D4E5F\n", HVS::get_MACs, "0A1B2C3D4E5F"},
    };
    for (const auto& row : rows) {
        bench.prints(row.tool, row.printed);
        EXPECT_EQ(row.getter(), row.expected) << row.tool << " " << row.printed;
    }
}

TEST(SystemFacts, AskTheToolsWithTheirOwnCommandLines) {
    ToolBench bench;
    bench.install("nasctl_samba", "echo \"$@\"");
    bench.install("system", "echo \"$@\"");
    EXPECT_EQ(HVS::get_model(), "-get_model_name");
    EXPECT_EQ(HVS::get_version(), "-get_firmware_version");
    EXPECT_EQ(HVS::get_serial(), "get serial_number");
}

TEST(SystemFacts, AreEmptyOrUnknownWhenTheToolsAreMissing) {
    ToolBench bench;
    bench.install("nasctl_samba", "exit 1");
    bench.install("system", "echo 'no such key' >&2; exit 1");
    EXPECT_EQ(HVS::get_model(), "");
    EXPECT_EQ(HVS::get_serial(), "");
    // Not installed: the shell's complaint reaches the search and holds no address.
    EXPECT_EQ(HVS::get_MACs(), "UNKNOWN");
}

TEST(SystemFacts, OwnerAndAgentIdComeFromNvram) {
    ToolBench bench;
    EXPECT_EQ(HVS::get_quorvane_registration_owner(), "");
    EXPECT_EQ(HVS::get_hubagent_id(), "");
    nvram_set_value("quorvane_registration_owner", "alice");
    nvram_set_value("hub_agent_id", "agent-7");
    EXPECT_EQ(HVS::get_quorvane_registration_owner(), "alice");
    EXPECT_EQ(HVS::get_hubagent_id(), "agent-7");
}

TEST(SystemFacts, WithoutASourceAreFixedTexts) {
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
