#include "loopback_receiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "program_run.h"

namespace bench {
namespace {

// Waits until `fd` can be read, for at most `seconds`.
void await_readable(int fd, int seconds) {
    pollfd watched{fd, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&watched, 1, seconds * 1000)) < 0 && errno == EINTR) {
    }
    if (ready <= 0) throw std::runtime_error("no reply reached the loopback address in time");
}

std::size_t content_length(const std::string& head) {
    for (const std::string name : {"Content-Length:", "content-length:"}) {
        const auto at = head.find(name);
        if (at != std::string::npos) return std::stoul(head.substr(at + name.size()));
    }
    return 0;
}

bool wants_continue(const std::string& head) {
    return head.find("100-continue") != std::string::npos;
}

std::string read_request(int connection, int seconds) {
    std::string text;
    bool continued = false;
    for (;;) {
        const auto end_of_head = text.find("\r\n\r\n");
        if (end_of_head != std::string::npos) {
            const std::string head = text.substr(0, end_of_head);
            // A client that asks first sends its body only once it is told to go on.
            if (wants_continue(head) && !continued) {
                const std::string go_on = "HTTP/1.1 100 Continue\r\n\r\n";
                write_all(connection, go_on.data(), go_on.size());
                continued = true;
            }
            const std::string body = text.substr(end_of_head + 4);
            if (body.size() >= content_length(head)) return body;
        }
        await_readable(connection, seconds);
        char buffer[65536];
        const ssize_t got = ::read(connection, buffer, sizeof buffer);
        if (got <= 0) throw std::runtime_error("the reply ended early");
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

LoopbackReceiver::LoopbackReceiver() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (listener_ >= 0) ::close(listener_);
        throw std::runtime_error("cannot listen on the loopback address");
    }
    port_ = ntohs(address.sin_port);
}

LoopbackReceiver::~LoopbackReceiver() { ::close(listener_); }

std::string LoopbackReceiver::url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/reply";
}

std::string LoopbackReceiver::receive_one(int seconds) const {
    await_readable(listener_, seconds);
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) throw std::runtime_error("cannot take the reply's connection");
    try {
        const std::string body = read_request(connection, seconds);
        const std::string answer =
            "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        write_all(connection, answer.data(), answer.size());
        ::close(connection);
        return body;
    } catch (...) {
        ::close(connection);
        throw;
    }
}

}  // namespace bench
