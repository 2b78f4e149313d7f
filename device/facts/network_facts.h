#pragma once
// The router's LAN interface as the local network sees it: its name, IPv4 address and netmask,
// and hardware address.
//
// Every call runs its command afresh; any thread; nothing throws. The interface name goes into a
// shell command line, so callers pass only `get_lan_interface()`.

#include <optional>
#include <string>
#include <string_view>

namespace HVS {

/// "br0".
std::string get_lan_interface();

/// Reads the first "inet addr" line of "ifconfig <interface>". True with `address` and `mask`
/// set when it is found; false with both untouched otherwise.
bool get_lan_parameters(const std::string& interface, std::string& address, std::string& mask);

/// The interface's hardware address from the kernel, trimmed; "" when it cannot be read.
std::string get_mac_address(const std::string& interface);

struct LanAddress {
    std::string address;
    std::string mask;
};

/// The address and netmask of the first "inet addr:A  Bcast:B  Mask:M" in ifconfig's output, in
/// the old form that BusyBox prints; white space must follow the netmask. Pure.
std::optional<LanAddress> parse_lan_address(std::string_view ifconfig_output);

}  // namespace HVS
