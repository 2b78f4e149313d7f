#include "tests/support/remembered_listings.h"

#include <string>
#include <vector>

void answer_listings_from_memory(const ScratchRouter& router) {
    const std::vector<std::vector<std::string>> listings = {{"nasctl_shares", "-list_shares"},
                                                            {"nasctl_samba", "-list_shares"},
                                                            {"nasctl_users", "-list"},
                                                            {"df"}};
    for (const auto& argv : listings) {
        std::string quoted = "'";
        for (char c : router.run(argv).output) quoted += c == '\'' ? "'\\''" : std::string(1, c);
        router.replace_tool(argv[0], "printf '%s' " + quoted + "'");
    }
}
