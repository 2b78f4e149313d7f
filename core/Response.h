#pragma once
// Delivery of the reply envelope to a remote transaction's callback URL.
//
// Each send reads the device credentials from nvram ("quorvane_hostname", "quorvane_password")
// anew and posts with HTTP basic authentication over its own libcurl handle, so sends may run on
// several workers at once. Only http and https URLs are allowed; TLS peers and host names are
// verified. Connecting is bounded at 30 s, a transfer gives up after 60 s without progress, and
// a post ends after 120 s plus the time its body takes at 64 KiB/s; the server's answer is read up
// to 64 KiB and the exchange then ended, as delivered. At process exit the worker pool cuts the
// posts under way short (core/post_sockets.h). Failures are reported as error records and a false
// result; a reply that cannot be sent while no log output takes error records is also reported
// in one line on standard error, saying why. Nothing is retried and nothing of libcurl's answer
// is printed.

#include <chrono>
#include <string>

class Transaction;

class Response {
  public:
    Response() = default;

    /// Rebuilds `transaction`'s envelope and posts it to its callback URL.
    static void send(Transaction* transaction);

    /// Posts `body` to `url`. True when the HTTP exchange completed, whatever its status.
    static bool send(const std::string& url, const std::string& body);

    /// A post's overall limit before its body's own time (120 s). Tests shorten it; it applies
    /// to the posts that begin afterwards.
    static void set_base_time_limit(std::chrono::milliseconds time);
};
