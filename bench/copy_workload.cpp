// A PVL copy of a 1 GiB file between two shares of one volume, against cp doing the same.

#include <stdexcept>

#include "measuring_child.h"
#include "program_run.h"
#include "pvl_documents.h"
#include "scratch_data.h"
#include "workloads.h"

namespace bench {
namespace {

void expect_copy(const std::string& path, const char* who) {
    if (!holds_pattern(path, gibibyte, gibibyte, 0))
        throw std::runtime_error(std::string(who) + " made no whole copy");
}

}  // namespace

std::vector<figure> copy_figures(const bench_setup& setup) {
    const std::string from = setup.device.share_folder("music");
    const std::string to = setup.device.share_folder("photos");
    const std::string document = setup.device.root() + "/copy.xml";
    const std::string answer = setup.device.root() + "/copy_answer.xml";
    make_pattern_file(from + "/big.bin", gibibyte);
    write_text_file(document, pvl_document(copy_command("big.bin", from, to)));

    samples library, yardstick;
    for (int run = 0; run < setup.runs; ++run) {
        const child_figures figures = measure_in_child(setup.self, {"request", document, answer});
        if (occurrences(read_text_file(answer), "status=\"success\"") != 1)
            throw std::runtime_error("the copy did not answer success");
        expect_copy(to + "/big.bin", "the copy");
        remove_entry(to + "/big.bin");
        library.values.push_back(figures.work_seconds);

        const program_run cp = run_program({"cp", from + "/big.bin", to + "/cp.bin"});
        if (!succeeded(cp)) throw std::runtime_error("cp failed");
        expect_copy(to + "/cp.bin", "cp");
        remove_entry(to + "/cp.bin");
        yardstick.values.push_back(cp.seconds);
    }
    remove_entry(from + "/big.bin");
    return {time_figure("PVL copy of a 1 GiB file, time", library, "cp", yardstick, 1.25)};
}

}  // namespace bench
