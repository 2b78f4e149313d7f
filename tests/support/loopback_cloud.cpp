/*
 * Runs an httplib server on a listener thread and hands the requests it receives to the test. The
 * handler queues a copy of each POST, PUT or GET, counts it and wakes next_request(), which takes
 * from the front. One mutex guards the queue, the count and the status, since handlers and the
 * test run on different threads. Construction returns once the server runs or its listening has
 * ended, and destruction stops it before joining the thread.
 */
#include "tests/support/loopback_cloud.h"

#include <httplib.h>
#include <strings.h>

#include <stdexcept>

#include "tests/support/self_signed_certificate.h"

std::string CloudRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    }
    return {};
}

LoopbackCloud::LoopbackCloud() : server_(std::make_unique<httplib::Server>()) { start(); }

LoopbackCloud::LoopbackCloud(const std::string& scratch_folder) : https_(true) {
    const CertificateFiles files = write_self_signed_certificate(scratch_folder);
    // The server must exist before start(), which registers the handlers on it.
    server_ = std::make_unique<httplib::SSLServer>(files.certificate.c_str(), files.key.c_str());
    if (!server_->is_valid()) throw std::runtime_error("loopback cloud: bad certificate");
    start();
}

void LoopbackCloud::start() {
    const auto record = [this](const httplib::Request& request, httplib::Response& response) {
        CloudRequest seen{request.method, request.path, {}, request.body};
        // A multimap keeps headers that a client sent more than once.
        for (const auto& [name, value] : request.headers) seen.headers.emplace(name, value);
        std::lock_guard<std::mutex> hold(lock_);
        waiting_.push_back(std::move(seen));
        ++count_;
        // Read under the lock, so answer_with() applies to requests recorded after it returns.
        response.status = status_;
        response.set_content("thanks", "text/plain");
        arrived_.notify_all();
    };
    server_->Post(".*", record);
    server_->Put(".*", record);
    server_->Get(".*", record);
    // Binding apart from listening makes the port known before the thread starts.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("loopback cloud: cannot bind");
    listener_ = std::thread([this] {
        server_->listen_after_bind();
        // Ends the wait below if listening fails at once; is_running() alone would then never
        // become true.
        listening_over_ = true;
    });
    // stop() only reaches a server that is already listening.
    while (!server_->is_running() && !listening_over_) std::this_thread::yield();
}

LoopbackCloud::~LoopbackCloud() {
    server_->stop();
    if (listener_.joinable()) listener_.join();
}

std::string LoopbackCloud::url(const std::string& path) const {
    return std::string(https_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackCloud::answer_with(int status) {
    std::lock_guard<std::mutex> hold(lock_);
    status_ = status;
}

std::optional<CloudRequest> LoopbackCloud::next_request(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> hold(lock_);
    // The predicate is checked first, so a request that came before this call is taken without
    // waiting, and a spurious wake-up does not end the wait.
    if (!arrived_.wait_for(hold, limit, [this] { return !waiting_.empty(); })) return std::nullopt;
    CloudRequest oldest = std::move(waiting_.front());
    waiting_.pop_front();
    return oldest;
}

int LoopbackCloud::request_count() const {
    std::lock_guard<std::mutex> hold(lock_);
    // Taking a request does not lower this count.
    return count_;
}
