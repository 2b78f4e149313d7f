#include "device/facts/network_facts.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_router.h"

namespace {

TEST(LanAddress, IsReadFromTheFirstCompleteInetAddrLine) {
    const struct {
        const char* output;
        bool found;
        const char *address, *mask;
    } rows[] = {
        {"inet addr:10.0.0.1  Bcast:10.0.0.255  Mask:255.255.255.0\n", true, "10.0.0.1",
         "255.255.255.0"},
        {"          inet addr:192.0.2.10  Bcast:192.0.2.255  Mask:255.255.0.0\n"
         "          inet addr:10.0.0.1  Bcast:10.0.0.255  Mask:255.0.0.0\n",
         true, "192.0.2.10", "255.255.0.0"},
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

using LanInterface = ScratchRouterTest;

TEST_F(LanInterface, GivesTheAddressOfItsInetAddrLine) {
    std::string address = "old", mask = "old";
    EXPECT_TRUE(HVS::get_lan_parameters(HVS::get_lan_interface(), address, mask));
    EXPECT_EQ(address, "192.0.2.10");
    EXPECT_EQ(mask, "255.255.255.0");
}

TEST_F(LanInterface, LeavesTheAddressAloneWhenThereIsNone) {
    std::string address = "old", mask = "old";
    EXPECT_FALSE(HVS::get_lan_parameters("eth9", address, mask));
    router.replace_tool("ifconfig",
                        "echo 'br0       Link encap:Ethernet  HWaddr 0A:1B:2C:3D:4E:5F'");
    EXPECT_FALSE(HVS::get_lan_parameters(HVS::get_lan_interface(), address, mask));
    EXPECT_EQ(address, "old");
    EXPECT_EQ(mask, "old");
}

TEST_F(LanInterface, GivesItsHardwareAddressWithoutTheLineFeed) {
    EXPECT_EQ(HVS::get_mac_address(HVS::get_lan_interface()), "0a:1b:2c:3d:4e:5f");
    EXPECT_EQ(HVS::get_mac_address("eth9"), "");
}

}  // namespace
