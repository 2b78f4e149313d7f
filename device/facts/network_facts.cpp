// The LAN interface's address, netmask and hardware address, read from the router's tools.

#include "device/facts/network_facts.h"

#include <boost/algorithm/string/trim.hpp>
#include <locale>

#include "core/device_paths.h"
#include "device/constants.h"
#include "device/tools/run_tool.h"
#include "device/tools/text_pattern.h"

namespace HVS {
namespace {

const text_pattern& lan_address_pattern() {
    static const text_pattern& pattern =
        *new text_pattern(R"(inet addr:([0-9.]+)\s+Bcast:[0-9.]+\s+Mask:([0-9.]+)\s+)");
    return pattern;
}

}  // namespace

std::string get_lan_interface() { return std::string(words::lan_interface); }

std::optional<LanAddress> parse_lan_address(std::string_view ifconfig_output) {
    const auto match = lan_address_pattern().search(ifconfig_output);
    if (!match) return std::nullopt;
    return LanAddress{std::string(match->groups[1]), std::string(match->groups[2])};
}

bool get_lan_parameters(const std::string& interface, std::string& address, std::string& mask) {
    const std::string command = "ifconfig " + interface + " | grep \"inet addr\"";
    const auto found = parse_lan_address(exec_ext_app(command.c_str(), true));
    if (!found) return false;
    address = found->address;
    mask = found->mask;
    return true;
}

std::string get_mac_address(const std::string& interface) {
    const std::string command =
        "cat " + device_path(fixed_path::net_class_folder) + interface + "/address";
    return boost::algorithm::trim_copy(exec_ext_app(command.c_str(), true), std::locale::classic());
}

}  // namespace HVS
