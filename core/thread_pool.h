#pragma once
// The worker threads that run remote requests.
//
// `thread_pool::instance()->call(task)` queues a task and returns at once; a worker runs it
// later, never the submitting thread. The pool starts as many workers as the processor has
// hardware threads and, when no worker is free, wakes a parked one or starts one more thread, up
// to `worker_limit()` workers (32, or the hardware threads where there are more). Beyond that a
// task waits in the queue, and tasks start in the order they were queued, each as a worker
// finishes the one before. A worker that has finished a task parks for up to 60 s for the next
// one, then retires if enough others are free.
//
// Anything a task throws ends only the worker that ran it. A task is released (with what it
// holds) as soon as it has run. The pool is shut down when its holder is released at process
// exit: queued tasks are dropped, the reply posts under way are cut short (they fail as not
// sent), and a worker still inside a task after 1000 ms is interrupted at its next interruption
// point and otherwise left to finish on its own. The statics that workers use are made before
// the pool, or never destroyed, so that none is gone while a worker still runs.
//
// Thread-safe: any thread may call `instance()` and `call()` at once. A fork carries no worker
// into the child, so a process makes itself a daemon before its first call.

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>

namespace hv::pool {

/// Guards the pool's creation.
extern boost::mutex instance_mutex;

/// A set of worker threads. Every operation takes the group's lock.
class thread_group {
  public:
    using handle = boost::shared_ptr<boost::thread>;

    void add(const handle& thread);
    void remove(const handle& thread);
    std::size_t size() const;

    /// Gives every thread `limit` to end, side by side, and interrupts those that have not.
    /// Leaves the group empty: a thread still running then runs on detached.
    void join_all(std::chrono::milliseconds limit);

  private:
    static void interupt_thread(const handle& thread, std::chrono::milliseconds limit);

    std::set<handle> threads_;
    mutable boost::mutex lock_;
};

class thread_pool {
  public:
    /// The pool, made on the first call; never null. A failure to start the first workers
    /// leaves as an exception (`boost::thread_resource_error`) and the next call tries again.
    static thread_pool* instance();

    /// Queues `task`, which holds about `size` bytes; returns once it is queued. False, with the
    /// task released unrun, when it would have to wait and the queue is at its bound. A failure
    /// to start a needed thread leaves as `boost::thread_resource_error`. After shutdown has
    /// begun the task is dropped (and true is returned: the caller has nothing to tell).
    bool call(boost::function<void()> task, std::uint64_t size = 0);

    /// How long a finished worker waits for work before it may retire (60 s). Tests shorten it;
    /// it applies to the parks that begin afterwards.
    static void set_park_time(std::chrono::milliseconds time);
    /// The bounds of the wait queue: `tasks` tasks, `bytes` of their sizes (1000 and 16 MiB).
    /// Tests lower them; they apply to the tasks queued afterwards.
    static void set_queue_bound(std::size_t tasks, std::uint64_t bytes);
    /// Workers in their park phase at this moment; for tests, which cannot see it otherwise.
    int parked_workers() const;
    /// The most workers that run at once: 32, or the processor's hardware threads where there
    /// are more. Each may hold a reply post's connection, so it bounds those too.
    static int worker_limit();

    virtual ~thread_pool();
    thread_pool(const thread_pool&) = delete;
    thread_pool& operator=(const thread_pool&) = delete;

    /// What the pool shares with its workers; it outlives the pool while a worker still runs.
    class state;

  private:
    thread_pool();

    std::shared_ptr<state> state_;
};

}  // namespace hv::pool
