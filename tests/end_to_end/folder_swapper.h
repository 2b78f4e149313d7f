#pragma once
// A racing thread that does what an attacker with write access to a share does while the agent
// works there: it swaps a folder for a link, over and over.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

// How long a racing thread swaps a folder for a link while one operation runs again and again.
// The faults it finds showed within a few dozen runs; a longer race is run by hand.
constexpr std::chrono::seconds race_duration{3};

// Swaps a folder with a link to another folder on a thread of its own, over and over, each swap
// one atomic exchange of the folder's name and the name `link` (on the same file system, outside
// what the operation walks), until it is stopped. The folder is itself again when it stops.
class FolderSwapper {
  public:
    /// Makes `link`, leading to `target`, and starts swapping; throws when the link cannot be made.
    FolderSwapper(const std::string& folder, const std::string& target, const std::string& link);
    ~FolderSwapper() { stop(); }
    FolderSwapper(const FolderSwapper&) = delete;
    FolderSwapper& operator=(const FolderSwapper&) = delete;

    /// Stops swapping, puts the folder back in place and removes the link. False when an
    /// exchange failed, so that the race did not happen or the folder is not back.
    bool stop();

  private:
    std::string folder_, link_;
    std::atomic<bool> stop_{false}, failed_{false};
    std::thread racer_;
};
