/*
 * Runs each listing tool once through the router, then puts a script under the same name that
 * prints the captured output from a quoted shell literal.
 */
#include "tests/support/remembered_listings.h"

#include <string>
#include <vector>

void answer_listings_from_memory(const ScratchRouter& router, const std::string& runs_file) {
    const std::vector<std::vector<std::string>> listings = {{"nasctl_shares", "-list_shares"},
                                                            {"nasctl_samba", "-list_shares"},
                                                            {"nasctl_users", "-list"},
                                                            {"df"}};
    for (const auto& argv : listings) {
        std::string quoted = "'";
        // A single quote would end the literal, so it is closed, an escaped quote added and the
        // literal reopened: it's becomes it'\''s.
        for (char c : router.run(argv).output) quoted += c == '\'' ? "'\\''" : std::string(1, c);
        const std::string noting =
            runs_file.empty() ? "" : "echo " + argv[0] + " >>'" + runs_file + "'\n";
        router.replace_tool(argv[0], noting + "printf '%s' " + quoted + "'");
    }
}
