#pragma once
// A syslog collector for tests: a UDP socket bound on loopback to a port from the kernel.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "tests/support/loopback_socket.h"

/// receive() waits up to 20 s for each datagram.
class SyslogCollector {
  public:
    SyslogCollector() : fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        port = bind_loopback(fd);
        const timeval patience{20, 0};
        if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience) != 0) {
            throw std::runtime_error("cannot wait for datagrams");
        }
    }
    ~SyslogCollector() { close(fd); }

    /// The next datagram, "" when none came in time.
    std::string receive(int flags = 0) const {
        char packet[2048];
        const ssize_t size = recv(fd, packet, sizeof packet, flags);
        return size < 0 ? std::string() : std::string(packet, static_cast<std::size_t>(size));
    }

    int fd;
    int port = 0;
};
