// cloud-stand-in: a loopback stand-in for the cloud service, for trials of the agent.
//
// Listens on 127.0.0.1 at a port from the kernel, announces it in its first line, then prints
// every request that arrives (reply envelopes whole, uploaded files by size) and answers 200.
// Runs until it is signalled. Nothing of it is part of the agent.

#include <httplib.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

namespace {

std::mutex printing;

std::string header_or(const httplib::Request& request, const char* name, const char* none) {
    return request.has_header(name) ? request.get_header_value(name) : none;
}

void print_arrival(const httplib::Request& request) {
    const std::lock_guard<std::mutex> hold(printing);
    const bool basic = header_or(request, "Authorization", "").rfind("Basic ", 0) == 0;
    std::cout << "--> " << request.method << " " << request.path << " ("
              << (basic ? "with" : "without") << " basic authentication";
    if (request.has_header("IO-Token")) {
        std::cout << ", IO-Token: " << request.get_header_value("IO-Token");
    }
    std::cout << ")\n";
    if (request.method == "PUT") {
        std::cout << "    " << request.body.size() << " bytes\n";
    } else {
        std::cout << request.body;
        if (!request.body.empty() && request.body.back() != '\n') std::cout << '\n';
    }
    std::cout.flush();
}

}  // namespace

int main() {
    httplib::Server server;
    const auto record = [](const httplib::Request& request, httplib::Response& response) {
        print_arrival(request);
        response.set_content("", "text/plain");
    };
    server.Post(".*", record);
    server.Put(".*", record);
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::fprintf(stderr, "cloud-stand-in: cannot listen on 127.0.0.1\n");
        return 1;
    }
    std::cout << "cloud stand-in listening at http://127.0.0.1:" << port << "/" << std::endl;
    return server.listen_after_bind() ? 0 : 1;
}
