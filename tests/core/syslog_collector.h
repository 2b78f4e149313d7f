#pragma once
// A syslog collector for tests: a UDP socket bound on loopback to a port from the kernel.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

/// receive() waits up to 20 s for each datagram.
class SyslogCollector {
  public:
    SyslogCollector() : fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const timeval patience{20, 0};
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience) != 0) {
            throw std::runtime_error("cannot bind a loopback UDP socket");
        }
        port = ntohs(address.sin_port);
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
