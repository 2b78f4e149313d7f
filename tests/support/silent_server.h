#pragma once
// A cloud that keeps silent: a listening socket on a loopback port from the kernel, whose
// connections the kernel takes into its queue and nobody answers. A reply posted there waits,
// until the test takes the connection and closes it.

#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "tests/support/loopback_socket.h"

class SilentServer {
  public:
    SilentServer() : fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), port_(bind_loopback(fd)) {
        if (listen(fd, 1024) != 0) throw std::runtime_error("cannot listen on a loopback port");
    }
    ~SilentServer() { close(fd); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/reply"; }

    /// Waits for the next post and for its first bytes; gives its connection, or -1.
    int take_post() const {
        const int post = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        char head[16];
        if (post >= 0 && read(post, head, sizeof head) <= 0) {
            close(post);
            return -1;
        }
        return post;
    }

  private:
    int fd;
    int port_;
};
