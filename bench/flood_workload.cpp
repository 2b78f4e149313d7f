// The daemon's peak resident memory under the costliest floods that reach it: lines of the
// longest length parsed with a wrong password, and documents of 1 MiB of tiny elements. Each is
// answered to a callback that takes the connection and never answers, so that the workers' posts
// wait while the rest of the flood arrives.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>

#include "host_program.h"
#include "loopback_receiver.h"
#include "memory_use.h"
#include "program_run.h"
#include "pvl_documents.h"
#include "remote_request.h"
#include "workloads.h"

namespace bench {
namespace {

constexpr double most_mib = 64;
constexpr std::size_t longest_line = 8 * 1024 * 1024;

// A loopback port whose connections the kernel takes into its queue and nobody answers.
class SilentListener {
  public:
    SilentListener() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd_, 1024) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            if (fd_ >= 0) close(fd_);
            throw std::runtime_error("cannot listen on a loopback port");
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { close(fd_); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/reply"; }

  private:
    int fd_;
    int port_ = 0;
};

struct flood {
    const char* work;
    int lines;
    std::function<std::string(int, const std::string&)> line;  // of number, callback address
};

std::string system_facts_line(const std::string& guid, const std::string& url) {
    return remote_pvl_request(guid, pvl_document(system_info_command()), auth_info, url) + "\n";
}

// The host answers one request, takes the flood behind the silent callback, and then, once the
// silent callback has gone, answers one more: by then the whole flood has been taken in turn.
long long peak_above_idle(const flood& work) {
    setenv("no_proxy", "127.0.0.1", 1);
    const LoopbackReceiver cloud;
    long long idle = 0;
    long long peak = 0;
    const program_run host = run_program({host_program, "serve"}, [&](int input, pid_t pid) {
        const std::string first = system_facts_line("bench-idle", cloud.url());
        write_all(input, first.data(), first.size());
        cloud.receive_one(60);
        const std::string process = std::to_string(pid);
        idle = read_resident_memory(process).peak_kib;
        auto silent = std::make_unique<SilentListener>();
        for (int i = 0; i < work.lines; ++i) {
            const std::string line = work.line(i, silent->url());
            write_all(input, line.data(), line.size());
        }
        silent.reset();
        const std::string last = system_facts_line("bench-last", cloud.url());
        write_all(input, last.data(), last.size());
        cloud.receive_one(300);
        peak = read_resident_memory(process).peak_kib;
    });
    if (!succeeded(host)) throw std::runtime_error("qvagentd serve failed");
    return peak - idle;
}

std::string long_line(int number, const std::string& url) {
    const std::string closing = ":" + base64("alice:wrong") + ":" + base64(url);
    const std::string start = "pvl:flood-" + std::to_string(number) + ":0:";
    return start + std::string(longest_line - start.size() - closing.size(), 'A') + closing + "\n";
}

std::string tiny_elements_line(int number, const std::string& url) {
    const std::string command =
        R"(<xs:command id="r" resource-id="FSRm" resource-type="FSRm"><m method="fs.rm">)";
    std::string elements;
    for (std::size_t i = 0; i < (1024 * 1024 - 200 - command.size()) / 4; ++i) elements += "<a/>";
    return remote_pvl_request("flood-" + std::to_string(number),
                              pvl_document(command + elements + "</m></xs:command>"), auth_info,
                              url) +
           "\n";
}

const flood floods[] = {
    {"flood of 40 lines of 8 MiB, wrong password, silent callback: memory above idle", 40,
     long_line},
    {"flood of 64 documents of 1 MiB of empty elements, silent callback: memory above idle", 64,
     tiny_elements_line},
};

}  // namespace

std::vector<figure> flood_figures(const bench_setup& setup) {
    if (!host_program) throw std::runtime_error("qvagentd is not built");
    std::vector<figure> figures;
    for (const auto& work : floods) {
        long long largest = 0;
        for (int run = 0; run < setup.runs; ++run) {
            largest = std::max(largest, peak_above_idle(work));
        }
        figures.push_back(memory_figure(work.work, largest, most_mib));
    }
    return figures;
}

}  // namespace bench
