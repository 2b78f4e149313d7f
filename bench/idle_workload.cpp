// The resident memory of a host that has loaded the library and answered one request: the
// stand-in host qvagentd serving one remote request when it is built, else a measuring child
// after one local request.

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "host_program.h"
#include "loopback_receiver.h"
#include "measuring_child.h"
#include "memory_use.h"
#include "program_run.h"
#include "pvl_documents.h"
#include "remote_request.h"
#include "scratch_data.h"
#include "workloads.h"

namespace bench {
namespace {

constexpr double most_mib = 20;

// Sends one request line, takes its reply at the loopback address and reads the host's resident
// size while it still runs; then ends its input, and it exits.
long long host_after_one_request(const std::string& document) {
    setenv("no_proxy", "127.0.0.1", 1);
    const LoopbackReceiver cloud;
    const std::string line =
        remote_pvl_request("bench-idle", document, auth_info, cloud.url()) + "\n";
    std::string reply;
    long long resident = 0;
    const program_run host = run_program({host_program, "serve"}, [&](int input, pid_t pid) {
        write_all(input, line.data(), line.size());
        reply = cloud.receive_one(60);
        resident = read_resident_memory(std::to_string(pid)).now_kib;
    });
    if (!succeeded(host)) throw std::runtime_error("qvagentd serve failed");
    if (occurrences(reply, "code=\"0\"") != 1 || occurrences(reply, "SystemInfo") == 0)
        throw std::runtime_error("qvagentd posted no answer to the system facts request");
    return resident;
}

long long child_after_one_request(const bench_setup& setup, const std::string& document) {
    const std::string document_file = setup.device.root() + "/system.xml";
    const std::string answer = setup.device.root() + "/system_answer.xml";
    write_text_file(document_file, document);
    const child_figures figures = measure_in_child(setup.self, {"request", document_file, answer});
    if (occurrences(read_text_file(answer), "status=\"success\"") != 1)
        throw std::runtime_error("the system facts request did not answer success");
    return figures.after_kib;
}

}  // namespace

std::vector<figure> idle_figures(const bench_setup& setup) {
    const std::string document = pvl_document(system_info_command());
    long long largest = 0;
    for (int run = 0; run < setup.runs; ++run) {
        largest = std::max(largest, host_program ? host_after_one_request(document)
                                                 : child_after_one_request(setup, document));
    }
    return {memory_figure(host_program ? "idle qvagentd after one remote request, resident"
                                       : "idle host after one local request, resident",
                          largest, most_mib)};
}

}  // namespace bench
