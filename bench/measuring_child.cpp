#include "measuring_child.h"

#include <qvagent/Handler.h>
#include <qvagent/Transaction.h>
#include <qvagent/upload.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "memory_use.h"
#include "program_run.h"
#include "scratch_data.h"

namespace bench {
namespace {

// Times `work` and takes the memory figures around it, then prints them.
template <typename Work>
int measure(Work&& work) {
    reset_peak_memory();
    const resident_memory idle = read_resident_memory();
    const auto start = std::chrono::steady_clock::now();
    work();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const resident_memory after = read_resident_memory();
    std::cout << seconds << " " << idle.now_kib << " " << after.peak_kib << " " << after.now_kib
              << std::endl;
    return 0;
}

int local_pvl_request(const std::string& document_file, const std::string& answer_file) {
    auto transaction = std::make_shared<Transaction>("", true);
    transaction->addRequestParam("");
    transaction->addRequestParam(read_text_file(document_file));
    LocalHandler handler("pvl");
    std::string answer;
    const int status = measure([&] { answer = handler.execute(transaction); });
    write_text_file(answer_file, answer);
    return status;
}

int upload(const std::string& content_type, const std::string& length) {
    return measure([&] { upload_from_stdin(content_type, std::stoll(length)); });
}

}  // namespace

int run_measuring_child(const std::vector<std::string>& args) {
    if (args.size() == 3 && args[0] == "request") return local_pvl_request(args[1], args[2]);
    if (args.size() == 3 && args[0] == "upload") return upload(args[1], args[2]);
    std::cerr << "unknown measuring child\n";
    return 2;
}

namespace {

std::vector<std::string> child_argv(const std::string& self, const std::vector<std::string>& args) {
    std::vector<std::string> argv{self, "--child"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

child_figures figures_of(const program_run& run, const std::vector<std::string>& args) {
    child_figures figures;
    std::istringstream line(run.output);
    line >> figures.work_seconds >> figures.idle_kib >> figures.peak_kib >> figures.after_kib;
    if (!succeeded(run) || !line)
        throw std::runtime_error("the measuring child " + args[0] + " failed");
    figures.wall_seconds = run.seconds;
    return figures;
}

}  // namespace

child_figures measure_in_child(const std::string& self, const std::vector<std::string>& args,
                               const std::function<void(int, pid_t)>& feed) {
    return figures_of(run_program(child_argv(self, args), feed), args);
}

child_figures measure_in_child_reading(const std::string& self,
                                       const std::vector<std::string>& args,
                                       const std::string& input_file) {
    return figures_of(run_program_reading(child_argv(self, args), input_file), args);
}

}  // namespace bench
