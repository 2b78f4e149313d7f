// Measures the library as a host drives it, each figure beside a standard tool doing the same work
// in the same run, best of five, on a memory file system. It is a measurement, not a test: it
// prints the table and exits 0 whatever the figures; it fails only when it cannot measure.
//
//   qvagent_bench [MEMORY_FOLDER]    (default /dev/shm)

#include <unistd.h>

#include <csignal>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "figure.h"
#include "measuring_child.h"
#include "scratch_device.h"
#include "workloads.h"

namespace {

struct workload {
    const char* name;
    std::vector<bench::figure> (*measure)(const bench::bench_setup&);
};

const workload workloads[] = {
    {"upload of 1 GiB", bench::upload_figures},
    {"upload of 500 files of 20 KB", bench::small_files_figures},
    {"upload of 5,000 files of 1 byte", bench::tiny_files_figures},
    {"PVL listing of 100,000 entries", bench::listing_figures},
    {"PVL copy of a 1 GiB file", bench::copy_figures},
    {"PVL copy of one file named 5,000 times", bench::repeated_names_figures},
    {"share collection of 20 shares", bench::share_collection_figures},
    {"idle host after one request", bench::idle_figures},
    {"floods of requests", bench::flood_figures},
};

// What the figures are, printed under the table.
const char* const method_note =
    "Times are the best of five runs, each alternating with its yardstick. The uploads and the\n"
    "tools are timed as whole processes, the upload and dd fed the same body through a pipe or\n"
    "from a file; a PVL request is timed inside a host that has loaded the library, as a daemon\n"
    "runs it.\n"
    "Timed runs start the stand-in router's tools themselves; only the counts of tool runs come\n"
    "from runs through counting wrappers.\n"
    "Memory above idle is the peak resident size during the work less the resident size just\n"
    "before it, the largest of the runs.\n";

std::string this_program() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) throw std::runtime_error("cannot find this program");
    return std::string(path, static_cast<std::size_t>(length));
}

int measure_all(const std::string& memory_folder) {
    const bench::ScratchDevice device(memory_folder);
    const bench::bench_setup setup{device, this_program()};
    std::vector<bench::figure> figures;
    for (const auto& work : workloads) {
        std::cerr << "measuring: " << work.name << "\n";
        try {
            for (auto& made : work.measure(setup)) figures.push_back(std::move(made));
        } catch (const std::exception& failure) {
            figures.push_back(bench::failed_figure(work.name, failure.what()));
        }
    }
    bench::print_report(figures);
    std::cout << "\n" << method_note;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args.front() == "--child") {
        return bench::run_measuring_child({args.begin() + 1, args.end()});
    }
    // A child that stops reading its input then fails the write instead of ending the benchmark.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return measure_all(args.empty() ? "/dev/shm" : args.front());
    } catch (const std::exception& failure) {
        std::cerr << "qvagent_bench: " << failure.what() << "\n";
        return 1;
    }
}
