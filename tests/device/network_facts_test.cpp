#include "device/network_facts.h"

#include <gtest/gtest.h>

#include "tests/device/tool_bench.h"

namespace {

TEST(LanAddress, IsReadFromTheFirstCompleteInetAddrLine) {
    const struct {
        const char* output;
        bool found;
        const char *address, *mask;
    } rows[] = {
        {"inet addr:10.0.0.1  Bcast:10.0.0.255  Mask:255.255.255.0\n", true, "10.0.0.1",
         "255.255.255.0"},
        {"          inet addr:192.168.1.1  Bcast:192.168.1.255  Mask:255.255.0.0\n"
         "          inet addr:10.0.0.1  Bcast:10.0.0.255  Mask:255.0.0.0\n",
         true, "192.168.1.1", "255.255.0.0"},
        {"inet addr:10.0.0.1  Mask:255.255.255.0\n", false, "", ""},
        {"inet addr:10.0.0.1  Bcast:10.0.0.255  Mask:255.255.255.0", false, "", ""},
        {"inet 10.0.0.1  netmask 255.255.255.0  broadcast 10.0.0.255\n", false, "", ""},
    };
    for (const auto& row : rows) {
        const auto found = HVS::parse_lan_address(row.output);
        ASSERT_EQ(found.has_value(), row.found) << row.output;
        if (!found) continue;
        EXPECT_EQ(found->address, row.address);
        EXPECT_EQ(found->mask, row.mask);
    }
}

TEST(LanParameters, KeepOnlyTheInetAddrLinesOfTheInterface) {
    ToolBench bench;
    // The address line comes last with nothing after its netmask but the line feed that grep
    // keeps; the unrelated lines before it must not reach the search.
    bench.install(
        "ifconfig",
        "[ \"$1\" = br0 ] || exit 1\n"
        "echo 'br0       Link encap:Ethernet  HWaddr 00:11:22:33:44:55'\n"
        "echo '          inet addr:192.168.1.1  Bcast:192.168.1.255  Mask:255.255.255.0'");
    std::string address = "old", mask = "old";
    EXPECT_TRUE(HVS::get_lan_parameters(HVS::get_lan_interface(), address, mask));
    EXPECT_EQ(address, "192.168.1.1");
    EXPECT_EQ(mask, "255.255.255.0");

    address = mask = "old";
    EXPECT_FALSE(HVS::get_lan_parameters("eth9", address, mask));
    EXPECT_EQ(address, "old");
    EXPECT_EQ(mask, "old");
}

TEST(MacAddress, IsTheKernelsAddressFileTrimmed) {
    ToolBench bench;
    bench.write("sys/class/net/br0/address", "00:11:22:aa:bb:cc\n");
    EXPECT_EQ(HVS::get_mac_address("br0"), "00:11:22:aa:bb:cc");
    EXPECT_EQ(HVS::get_mac_address("eth9"), "");
}

}  // namespace
