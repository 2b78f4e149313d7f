#include <vector>

#include "core/thread_pool.h"

namespace hv::pool {

void thread_group::add(const handle& thread) {
    boost::lock_guard<boost::mutex> hold(lock_);
    threads_.insert(thread);
}

void thread_group::remove(const handle& thread) {
    boost::lock_guard<boost::mutex> hold(lock_);
    threads_.erase(thread);
}

std::size_t thread_group::size() const {
    boost::lock_guard<boost::mutex> hold(lock_);
    return threads_.size();
}

// The group lets go of its threads: a thread that is still running after the watchers have
// ended runs on detached, and the handles no longer keep the pool's shared state alive.
void thread_group::join_all(std::chrono::milliseconds limit) {
    std::vector<boost::thread> watchers;
    {
        boost::lock_guard<boost::mutex> hold(lock_);
        for (const handle& thread : threads_) {
            watchers.emplace_back([thread, limit] { interupt_thread(thread, limit); });
        }
        threads_.clear();
    }
    for (auto& watcher : watchers) watcher.join();
}

void thread_group::interupt_thread(const handle& thread, std::chrono::milliseconds limit) {
    try {
        if (!thread->try_join_for(boost::chrono::milliseconds(limit.count()))) thread->interrupt();
    } catch (const std::exception&) {
        // A worker that runs this shutdown itself cannot wait for its own end.
    }
}

}  // namespace hv::pool
