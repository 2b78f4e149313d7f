// A folder listing of 100,000 entries in one PVL request, against find printing the same facts.

#include <algorithm>
#include <stdexcept>

#include "measuring_child.h"
#include "program_run.h"
#include "pvl_documents.h"
#include "scratch_data.h"
#include "workloads.h"

namespace bench {
namespace {

constexpr int entries = 100000;

void expect_entries(int64_t listed, const char* who) {
    if (listed != entries) {
        throw std::runtime_error(std::string(who) + " listed " + std::to_string(listed) +
                                 " entries, not " + std::to_string(entries));
    }
}

}  // namespace

std::vector<figure> listing_figures(const bench_setup& setup) {
    const std::string folder = setup.device.share_folder("music") + "/listing";
    const std::string document = setup.device.root() + "/listing.xml";
    const std::string answer = setup.device.root() + "/listing_answer.xml";
    make_empty_files(folder, entries);
    write_text_file(document, pvl_document(folder_listing_command(folder)));

    samples library, yardstick;
    long long above_idle = 0;
    for (int run = 0; run < setup.runs; ++run) {
        const child_figures figures = measure_in_child(setup.self, {"request", document, answer});
        expect_entries(occurrences(read_text_file(answer), "<i t=\"f\""), "the listing");
        library.values.push_back(figures.work_seconds);
        above_idle = std::max(above_idle, figures.peak_kib - figures.idle_kib);

        const program_run find = run_program(
            {"find", folder, "-mindepth", "1", "-maxdepth", "1", "-printf", "%y %f %s %T@\\n"});
        if (!succeeded(find)) throw std::runtime_error("find failed");
        expect_entries(occurrences(find.output, "\n"), "find");
        yardstick.values.push_back(find.seconds);
    }
    remove_entry(folder);
    const std::string work = "PVL listing of 100,000 entries";
    return {time_figure(work + ", time", library, "find -printf", yardstick, 1.1),
            memory_figure(work + ", memory above idle", above_idle, 64)};
}

}  // namespace bench
