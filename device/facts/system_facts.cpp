// What the device says about itself: model, serial number, firmware, MAC addresses, owner.

#include "device/facts/system_facts.h"

#include <boost/algorithm/string/trim.hpp>
#include <locale>

#include "core/nvram_helpers.h"
#include "device/constants.h"
#include "device/tools/run_tool.h"
#include "device/tools/text_pattern.h"

namespace HVS {
namespace {

// Only the white space of the classic locale is trimmed, whatever locale the host set.
std::string trimmed_output(const char* command) {
    return boost::algorithm::trim_copy(exec_ext_app(command, true), std::locale::classic());
}

std::string nvram_text(const std::string& key) {
    std::string value;
    nvram_get_value(key, value);
    return value;
}

const text_pattern& mac_pattern() {
    static const text_pattern& pattern = *new text_pattern("([A-F0-9]{12})");
    return pattern;
}

}  // namespace

std::string get_model() { return trimmed_output("nasctl_samba -get_model_name"); }
std::string get_serial() { return trimmed_output("system get serial_number"); }
std::string get_version() { return trimmed_output("nasctl_samba -get_firmware_version"); }
std::string get_MACs() { return parse_macs(exec_ext_app("macfetch 2>&1", true)); }

std::string parse_macs(std::string_view text) {
    std::string joined;
    while (const auto match = mac_pattern().search(text)) {
        if (!joined.empty()) joined += ',';
        joined += match->groups[1];
        text.remove_prefix(match->end(0));
    }
    return joined.empty() ? "UNKNOWN" : joined;
}

std::string get_quorvane_registration_owner() { return nvram_text("quorvane_registration_owner"); }
std::string get_hubagent_id() { return nvram_text("hub_agent_id"); }

std::string get_firmware_name() { return std::string(words::firmware_name); }
std::string get_memory_amount() { return std::string(words::memory_amount); }
std::string get_cpu_number() { return std::string(words::cpu_number); }
std::string get_cpu_frequency() { return std::string(words::cpu_frequency); }
std::string get_language() { return std::string(words::language); }
std::string get_fw_image_size() { return std::string(words::fw_image_size); }
std::string get_fw_image_description() { return std::string(words::fw_image_description); }
std::string get_fw_image_url() { return fw_image_url_prefix; }

}  // namespace HVS
