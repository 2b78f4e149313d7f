#pragma once
// What the device says about itself: model, serial number, firmware, MAC addresses, the account
// that registered it, and the facts for which it offers no source (fixed texts).
//
// Every getter reads its source afresh (nothing is cached), may run on any thread and never
// fails: a tool that is missing or prints nothing gives "", an nvram key that is missing gives "".

#include <string>
#include <string_view>

namespace HVS {

/// "nasctl_samba -get_model_name", trimmed.
std::string get_model();
/// "system get serial_number", trimmed.
std::string get_serial();
/// "nasctl_samba -get_firmware_version", trimmed.
std::string get_version();
/// Every MAC address that "macfetch 2>&1" prints, joined with ","; "UNKNOWN" when none.
std::string get_MACs();

/// nvram "quorvane_registration_owner": the account that registered the device.
std::string get_quorvane_registration_owner();
/// nvram "hub_agent_id": the maker's cloud agent on the device.
std::string get_hubagent_id();

// Fixed texts.
std::string get_firmware_name();         ///< ""
std::string get_memory_amount();         ///< "256"
std::string get_cpu_number();            ///< "0"
std::string get_cpu_frequency();         ///< "1000"
std::string get_language();              ///< "en-en"
std::string get_fw_image_size();         ///< ""
std::string get_fw_image_description();  ///< ""
/// The address prefix of the maker's product-support pages, "http://<host>/product/".
std::string get_fw_image_url();

/// Every run of twelve upper-case hex digits in `text`, in order, joined with ","; "UNKNOWN"
/// when there is none. Pure.
std::string parse_macs(std::string_view text);

}  // namespace HVS
