#pragma once
// A racing thread that does what an attacker with write access to a share does while the agent
// works there: it swaps a folder for a link, over and over. And the loop that runs an operation
// again and again for as long as such a race lasts.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

// How long a racing thread swaps a folder for a link while one operation runs again and again.
// The faults it finds showed within a few dozen runs; a longer race is run by hand.
constexpr std::chrono::seconds race_duration{3};

// How a swap puts the link in the folder's place.
enum class swap_mode {
    // One atomic exchange of the folder's name and the name of a link (on the same file system,
    // outside what the operation walks): the name always holds one of the two. Each state lasts
    // a moment of its own length.
    exchange,
    // The folder renamed aside, a link made in its place, removed, and the folder renamed back,
    // as fast as it can: this shows the moments when the name holds nothing.
    rename_and_link,
    // As rename_and_link, but what the host makes under the name while it holds nothing (a
    // folder on an upload's way) is removed, so that the folder can come back and the race go on.
    rename_and_link_clearing,
};

// Swaps a folder with a link to another folder on a thread of its own until it is stopped. The
// folder is itself again when it stops.
class FolderSwapper {
  public:
    /// Starts swapping `folder` for a link to `target`; `link` names the link of an exchange (in
    /// the other modes the link is made under the folder's name). Throws when the link of an
    /// exchange cannot be made.
    FolderSwapper(std::string folder, std::string target, swap_mode mode,
                  std::string link = std::string());
    ~FolderSwapper() { static_cast<void>(stop()); }
    FolderSwapper(const FolderSwapper&) = delete;
    FolderSwapper& operator=(const FolderSwapper&) = delete;

    /// Stops swapping and puts the folder back in place. False when a swap failed or none
    /// happened, so that the race did not happen or the folder is not back.
    [[nodiscard]] bool stop();

    /// The swaps so far that put the link in place.
    long swaps() const { return swaps_; }

  private:
    void exchange_until_stopped();
    void rename_and_link_until_stopped();
    bool put_back(const std::string& away);
    bool clearing() const { return mode_ == swap_mode::rename_and_link_clearing; }

    const std::string folder_, target_, link_;
    const swap_mode mode_;
    std::atomic<bool> stop_{false}, failed_{false};
    std::atomic<long> swaps_{0};
    std::thread racer_;
};

/// Runs `step` again and again for the race's duration, or until the test has failed, handing it
/// the number of its run from 1; gives how many times it ran.
template <typename Step>
int race(Step step) {
    const auto end = std::chrono::steady_clock::now() + race_duration;
    int runs = 0;
    while (std::chrono::steady_clock::now() < end && !testing::Test::HasFailure()) {
        step(++runs);
    }
    return runs;
}
