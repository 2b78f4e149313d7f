#include "core/post_sockets.h"

#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <set>

namespace {

struct open_sockets {
    std::mutex lock;
    std::set<curl_socket_t> sockets;
    bool cut = false;
};

open_sockets& registry() {
    static open_sockets& all = *new open_sockets;
    return all;
}

curl_socket_t open_socket(void*, curlsocktype, curl_sockaddr* address) {
    open_sockets& all = registry();
    const std::lock_guard<std::mutex> hold(all.lock);
    if (all.cut) return CURL_SOCKET_BAD;
    const int fd = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd < 0) return CURL_SOCKET_BAD;
    all.sockets.insert(fd);
    return fd;
}

// Closed under the lock, so that a cut never reaches a number that the system has handed out anew.
int close_socket(void*, curl_socket_t fd) {
    open_sockets& all = registry();
    const std::lock_guard<std::mutex> hold(all.lock);
    all.sockets.erase(fd);
    return close(fd);
}

}  // namespace

CURLcode watch_post_sockets(CURL* curl) {
    CURLcode result = curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, open_socket);
    if (result == CURLE_OK)
        result = curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, close_socket);
    return result;
}

void cut_reply_posts() {
    open_sockets& all = registry();
    const std::lock_guard<std::mutex> hold(all.lock);
    all.cut = true;
    // A connected socket reads its end at once, and one still connecting gives up.
    for (const curl_socket_t fd : all.sockets) shutdown(fd, SHUT_RDWR);
}
