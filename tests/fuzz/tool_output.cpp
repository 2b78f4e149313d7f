// The readers of the router tools' outputs: any output, however strange, is read without fault,
// and what they give back is taken from it.
//
// Input: one byte chooses the reader, the rest is the tool's output.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/facts/network_facts.h"
#include "device/facts/system_facts.h"
#include "device/facts/volumes.h"
#include "device/shares/share_lines.h"
#include "device/shares/share_records.h"
#include "device/users/user_lines.h"
#include "tests/fuzz/checks.h"
#include "tests/support/scratch_router.h"

namespace {

bool holds(std::string_view text, const std::string& part) {
    return text.find(part) != std::string_view::npos;
}

bool is_word_byte(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The runs of 32 hexadecimal digits that stand alone among the word bytes of `text`: the form of
// a stored password hash, wherever the tool prints it.
std::vector<std::string> hash_shaped_fields(std::string_view text) {
    std::vector<std::string> fields;
    for (std::size_t at = 0; at < text.size();) {
        if (!is_word_byte(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && is_word_byte(text[end])) ++end;
        const std::string_view run = text.substr(at, end - at);
        if (run.size() == 32 && run.find_first_not_of("0123456789abcdefABCDEF") == run.npos)
            fields.emplace_back(run);
        at = end;
    }
    return fields;
}

void read_users(std::string_view output) {
    const auto users = HVS::users::parse_user_lines(output, "owner");
    int next_id = 101;
    for (const auto& user : users) {
        FUZZ_REQUIRE(!user.name.empty() && holds(output, user.name));
        FUZZ_REQUIRE(user.id == (user.name == "owner" ? "1" : std::to_string(next_id++)));
    }
    auto entries = users;
    for (const auto& invitation : HVS::users::parse_invitation_lines(output)) {
        FUZZ_REQUIRE(invitation.id.empty() && holds(output, invitation.email));
        entries.push_back(invitation);
    }
    // What may be logged shows no hash: neither a hash that the readers took, nor any field of
    // the input shaped like one, unless it stands in a name or an address, which are logged.
    const std::string shown = HVS::users::loggable_user_output(output);
    std::vector<std::string> hashes = hash_shaped_fields(output);
    for (const auto& entry : entries) {
        if (!entry.password_hash.empty()) hashes.push_back(entry.password_hash);
    }
    for (const auto& hash : hashes) {
        if (!holds(shown, hash)) continue;
        FUZZ_REQUIRE(std::any_of(entries.begin(), entries.end(), [&](const auto& entry) {
            return holds(entry.name, hash) || holds(entry.email, hash);
        }));
    }
}

void read_shares(std::string_view output) {
    std::vector<HVS::USBVolume> volumes(1);
    volumes[0].id = "usb0";
    volumes[0].drive = "C:\\";
    volumes[0].fs_path = "/mnt/sda1";
    std::vector<HVS::users::user> users(2);
    users[0].name = "owner";
    users[1].name = "alice";
    for (const auto& line : HVS::shares::parse_share_lines(output)) {
        FUZZ_REQUIRE(holds(output, line.name) && holds(output, line.local_path));
        FUZZ_REQUIRE(!line.access_list || holds(output, *line.access_list));
        const auto share = HVS::shares::share_of_line(line, volumes, users, "owner");
        FUZZ_REQUIRE(share.name == line.name);
    }
}

void read_volumes(std::string_view output) {
    const auto listing = HVS::volumes::parse_volume_lines(output);
    FUZZ_REQUIRE(listing.header || listing.lines.empty());
    const auto df = HVS::volumes::parse_df_entries(output);
    for (const auto& entry : df) {
        FUZZ_REQUIRE(entry.fs_path.size() >= 4 && holds(output, entry.fs_path));
        FUZZ_REQUIRE(entry.capacity >= 0 && entry.free >= 0);
    }
    for (auto line : listing.lines) {
        FUZZ_REQUIRE(holds(output, line.volume.fs_path));
        HVS::volumes::set_sizes(line.volume, df, *listing.header);
    }
}

void read_network(std::string_view output) {
    if (const auto lan = HVS::parse_lan_address(output)) {
        FUZZ_REQUIRE(holds(output, lan->address) && holds(output, lan->mask));
    }
    const std::string macs = HVS::parse_macs(output);
    if (macs == "UNKNOWN") return;
    for (std::size_t at = 0; at < macs.size(); at += 13) {
        const std::string mac = macs.substr(at, 12);
        FUZZ_REQUIRE(mac.size() == 12 && holds(output, mac));
        FUZZ_REQUIRE(mac.find_first_not_of("0123456789ABCDEF") == std::string::npos);
        FUZZ_REQUIRE(at + 12 == macs.size() || macs[at + 12] == ',');
    }
}

constexpr void (*readers[])(std::string_view) = {read_users, read_shares, read_volumes,
                                                 read_network};

}  // namespace

// The readers log what they find; the router's settings keep the log quiet.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const ScratchRouter router;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string output = fuzz::text_of(data + 1, size - 1);
    readers[data[0] % std::size(readers)](output);
    return 0;
}
