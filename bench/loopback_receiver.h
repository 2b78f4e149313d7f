#pragma once
// A stand-in for the cloud's callback address: it takes the one reply that a host posts.

#include <string>

namespace bench {

class LoopbackReceiver {
  public:
    /// Listens on 127.0.0.1 at a port that the kernel picks. Throws std::runtime_error when it
    /// cannot.
    LoopbackReceiver();
    ~LoopbackReceiver();
    LoopbackReceiver(const LoopbackReceiver&) = delete;
    LoopbackReceiver& operator=(const LoopbackReceiver&) = delete;

    /// "http://127.0.0.1:PORT/reply".
    std::string url() const;

    /// Takes one HTTP request, reads it whole, answers "200 OK" and returns the request's body.
    /// Throws std::runtime_error when none has come within `seconds`, so that a host that never
    /// posts ends the measurement instead of hanging it.
    std::string receive_one(int seconds) const;

  private:
    int listener_ = -1;
    int port_ = 0;
};

}  // namespace bench
