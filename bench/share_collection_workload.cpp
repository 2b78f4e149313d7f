// The router tools that one share collection request starts, with 20 shares on the device.

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "measuring_child.h"
#include "pvl_documents.h"
#include "scratch_data.h"
#include "workloads.h"

namespace bench {
namespace {

constexpr int shares = 20;
constexpr int most_runs = 4;

// "nasctl_shares nasctl_samba ..." from the log's lines.
std::string joined(const std::string& lines) {
    std::istringstream names(lines);
    std::string text;
    for (std::string name; std::getline(names, name);) text += (text.empty() ? "" : " ") + name;
    return text;
}

}  // namespace

std::vector<figure> share_collection_figures(const bench_setup& setup) {
    setup.device.add_shares_up_to(shares);
    const std::string document = setup.device.root() + "/shares.xml";
    const std::string answer = setup.device.root() + "/shares_answer.xml";
    write_text_file(document, pvl_document(share_collection_command()));

    const counted_tool_runs counted(setup.device);
    int64_t largest = 0;
    std::string tools;
    for (int run = 0; run < setup.runs; ++run) {
        setup.device.forget_tool_runs();
        measure_in_child(setup.self, {"request", document, answer});
        const int64_t listed = occurrences(read_text_file(answer), "<Share id=");
        if (listed != shares) {
            throw std::runtime_error("the share collection held " + std::to_string(listed) +
                                     " shares, not " + std::to_string(shares));
        }
        const std::string runs = setup.device.tool_runs();
        if (occurrences(runs, "\n") >= largest) {
            largest = occurrences(runs, "\n");
            tools = joined(runs);
        }
    }
    return {{"share collection of 20 shares, tool runs",
             std::to_string(largest) + " (" + tools + ")", "", std::nullopt,
             std::to_string(most_runs), largest <= most_runs}};
}

}  // namespace bench
