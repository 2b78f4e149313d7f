#pragma once
// A stand-in for the cloud: a real HTTP or HTTPS server on 127.0.0.1, on a port from the kernel,
// that records every request it is sent and answers with a chosen status.
//
// The server runs on threads of its own from construction to destruction. A test waits for the
// next recorded request with next_request(), which blocks on a condition variable. An HTTPS
// cloud serves a throwaway self-signed certificate written into the given scratch folder, so no
// client that verifies its peer will talk to it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

struct CloudRequest {
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> headers;  // names as the client wrote them
    std::string body;

    /// The first header of that name, compared ignoring case; "" when there is none.
    std::string header(const std::string& name) const;
};

class LoopbackCloud {
  public:
    /// Plain HTTP.
    LoopbackCloud();
    /// HTTPS with a self-signed certificate for 127.0.0.1, written into `scratch_folder`.
    explicit LoopbackCloud(const std::string& scratch_folder);
    ~LoopbackCloud();
    LoopbackCloud(const LoopbackCloud&) = delete;
    LoopbackCloud& operator=(const LoopbackCloud&) = delete;

    int port() const { return port_; }
    /// "http://127.0.0.1:PORT" + path (or https).
    std::string url(const std::string& path = "/") const;

    /// The status of every later answer; 200 until changed.
    void answer_with(int status);

    /// Takes the oldest request not yet taken, waiting up to `limit` for one to arrive.
    std::optional<CloudRequest> next_request(
        std::chrono::milliseconds limit = std::chrono::seconds(20));

    /// How many requests have arrived so far.
    int request_count() const;

  private:
    void start();

    bool https_ = false;
    std::unique_ptr<httplib::Server> server_;
    std::thread listener_;
    std::atomic<bool> listening_over_{false};
    int port_ = -1;
    mutable std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<CloudRequest> waiting_;
    int count_ = 0;
    int status_ = 200;
};
