// One PVL copy that names the same file 5,000 times, against the same copy naming it 1,000
// times: every copy takes a free name of its own, and the work must grow with the names.

#include <stdexcept>
#include <string>

#include "measuring_child.h"
#include "pvl_documents.h"
#include "scratch_data.h"
#include "workloads.h"

namespace bench {
namespace {

constexpr int fewer = 1000;
constexpr int more = 5000;

// Writes the document that copies `name` of `from` into `to`, `times` over.
void write_copies_document(const std::string& path, const std::string& name,
                           const std::string& from, const std::string& to, int times) {
    std::string names;
    for (int i = 0; i < times; ++i) names += "<p name=\"file-or-folder\">" + name + "</p>";
    std::string command = copy_command(name, from, to);
    const std::string one = "<p name=\"file-or-folder\">" + name + "</p>";
    command.replace(command.find(one), one.size(), names);
    write_text_file(path, pvl_document(command));
}

// Runs the copy once in a fresh child, checks that every copy arrived, and empties `to`.
double timed_copies(const bench_setup& setup, const std::string& document, const std::string& to,
                    int times) {
    const std::string answer = setup.device.root() + "/copies_answer.xml";
    const child_figures figures = measure_in_child(setup.self, {"request", document, answer});
    if (occurrences(read_text_file(answer), "status=\"success\"") != 1)
        throw std::runtime_error("the copies did not answer success");
    if (file_size(to + "/song (" + std::to_string(times - 1) + ").bin") != 1000)
        throw std::runtime_error("the copies did not all arrive");
    remove_entry(to);
    return figures.work_seconds;
}

}  // namespace

std::vector<figure> repeated_names_figures(const bench_setup& setup) {
    const std::string from = setup.device.share_folder("music");
    const std::string to = setup.device.share_folder("photos") + "/copies";
    const std::string document_more = setup.device.root() + "/copies_more.xml";
    const std::string document_fewer = setup.device.root() + "/copies_fewer.xml";
    make_pattern_file(from + "/song.bin", 1000);
    write_copies_document(document_more, "song.bin", from, to, more);
    write_copies_document(document_fewer, "song.bin", from, to, fewer);

    samples library, yardstick;
    for (int run = 0; run < setup.runs; ++run) {
        make_empty_files(to, 0);  // the empty folder alone
        library.values.push_back(timed_copies(setup, document_more, to, more));
        make_empty_files(to, 0);
        yardstick.values.push_back(timed_copies(setup, document_fewer, to, fewer));
    }
    remove_entry(from + "/song.bin");
    return {time_figure("PVL copy of one file named 5,000 times, time", library,
                        "named 1,000 times", yardstick, 6)};
}

}  // namespace bench
