#include "core/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/io_service.hpp>
#include <boost/make_shared.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/future.hpp>
#include <stdexcept>

#include "core/Log.h"
#include "core/post_sockets.h"
#include "core/request_memory.h"

namespace hv::pool {

boost::mutex instance_mutex;

namespace {

std::atomic<long long> park_milliseconds{60000};
std::atomic<std::size_t> queue_task_bound{1000};
std::atomic<std::uint64_t> queue_byte_bound{16 * 1024 * 1024};
constexpr int fewest_worker_limit = 32;
std::atomic<thread_pool*> published{nullptr};

}  // namespace

// Workers hold this through their thread function, so it lives on while one still runs after
// the pool is gone. Queue entries refer to it by a plain pointer: they run only on workers.
class thread_pool::state : public std::enable_shared_from_this<state> {
  public:
    state() : keep_alive(std::make_unique<boost::asio::io_service::work>(queue)) {}

    void start_workers();
    bool call(boost::function<void()> task, std::uint64_t size);
    /// Takes no more tasks, drops the queued ones and wakes the parked workers.
    void stop();
    /// Gives the running tasks their grace and lets go of the workers.
    void end_workers();
    int parked() const { return parked_count; }

  private:
    using handle_promise = boost::shared_ptr<boost::promise<thread_group::handle>>;

    void run(const handle_promise& promise);
    void wrapper(boost::function<void()>& task);
    bool park();
    bool claim_and_post(boost::function<void()>& task, std::uint64_t size);
    void post(boost::function<void()>& task);
    void post_waiting(boost::function<void()>& task, std::uint64_t size);
    bool queue_has_room(std::uint64_t size) const;
    static void killer() { throw std::runtime_error("killing thread"); }
    bool thread_is_needed() const { return thread_needed; }
    void add_worker(bool counted_free);
    void create_new_thread(bool counted_free);
    void replace_ended_worker();

    boost::asio::io_service queue;
    std::unique_ptr<boost::asio::io_service::work> keep_alive;
    thread_group workers;
    const int core_thread_count = static_cast<int>(boost::thread::hardware_concurrency());
    const int thread_limit = thread_pool::worker_limit();
    boost::mutex lock;
    boost::condition_variable park_condition;
    bool thread_needed = false;
    bool stopping = false;
    int live_workers = 0;   // under the lock: started and not ended by an exception
    int waiting_tasks = 0;  // under the lock: queued for no worker, to be taken instead of a park
    std::size_t queued_tasks = 0;    // under the lock: waiting in the queue, not yet started
    std::uint64_t queued_bytes = 0;  // under the lock: the sizes those were queued with
    std::atomic<int> parked_count{0};
    std::atomic<int> idle_count{0};
};

void thread_pool::state::start_workers() {
    for (int i = 0; i < core_thread_count; ++i) {
        {
            boost::lock_guard<boost::mutex> hold(lock);
            ++live_workers;
        }
        add_worker(true);
    }
}

// The caller has counted the worker live; a thread that cannot start is counted out again.
void thread_pool::state::add_worker(bool counted_free) {
    try {
        create_new_thread(counted_free);
    } catch (...) {
        boost::lock_guard<boost::mutex> hold(lock);
        --live_workers;
        throw;
    }
}

void thread_pool::state::create_new_thread(bool counted_free) {
    LOG(debug) << "threadpool: create_new_thread begin";
    auto promise = boost::make_shared<boost::promise<thread_group::handle>>();
    auto self = shared_from_this();
    auto thread = boost::make_shared<boost::thread>([self, promise] { self->run(promise); });
    promise->set_value(thread);
    workers.add(thread);
    if (counted_free) ++idle_count;
    LOG(debug) << "threadpool: create_new_thread end";
}

void thread_pool::state::run(const handle_promise& promise) {
    LOG(debug) << "threadpool: run start";
    const thread_group::handle own = promise->get_future().get();
    try {
        queue.run();
        LOG(debug) << "threadpool: run end";
    } catch (const boost::thread_interrupted&) {
        throw;  // shutdown: the thread ends quietly
    } catch (const std::exception& e) {
        workers.remove(own);
        LOG(debug) << "threadpool: exception: " << e.what();
        replace_ended_worker();
    } catch (...) {
        workers.remove(own);
        LOG(debug) << "threadpool: exception: unknown";
        replace_ended_worker();
    }
}

// A worker that ends might have been the one to take a waiting task; then a new one takes it.
void thread_pool::state::replace_ended_worker() {
    boost::unique_lock<boost::mutex> hold(lock);
    --live_workers;
    if (waiting_tasks == 0 || stopping) return;
    --waiting_tasks;
    ++live_workers;
    hold.unlock();
    try {
        add_worker(false);
    } catch (const std::exception& e) {
        hold.lock();
        ++waiting_tasks;  // taken by the next worker that finishes, or one the next call starts
        LOG(error) << "threadpool: cannot start a worker for a waiting task: " << e.what();
    }
}

void thread_pool::state::wrapper(boost::function<void()>& task) {
    LOG(debug) << "threadpool: wrapper begin";
    task();
    task.clear();  // what the task holds (a whole reply) is not kept through the park
    if (park()) LOG(debug) << "threadpool: wrapper end";
}

// True when the worker stays, counted free again or taking a waiting task; false when it has
// posted its retirement.
bool thread_pool::state::park() {
    boost::unique_lock<boost::mutex> hold(lock);
    if (waiting_tasks > 0) {
        --waiting_tasks;
        return true;
    }
    ++parked_count;
    struct leave_park {
        std::atomic<int>& parked;
        ~leave_park() { --parked; }
    } leave{parked_count};

    const auto deadline =
        boost::chrono::steady_clock::now() + boost::chrono::milliseconds(park_milliseconds.load());
    if (park_condition.wait_until(hold, deadline, [this] { return thread_is_needed(); })) {
        if (!stopping) thread_needed = false;  // while stopping, every parked worker passes
        LOG(debug) << "threadpool: thread is needed";
    } else if (core_thread_count < idle_count + 1) {
        queue.post(&state::killer);
        return false;
    }
    // Counted free before it stops counting as parked: a submitter that finds neither would
    // start a thread that nobody needs.
    ++idle_count;
    return true;
}

bool thread_pool::state::call(boost::function<void()> task, std::uint64_t size) {
    LOG(debug) << "threadpool:call start";
    struct log_end {
        ~log_end() { LOG(debug) << "threadpool:call end"; }
    } end;
    {
        boost::lock_guard<boost::mutex> hold(lock);
        if (stopping) return true;
    }
    return claim_and_post(task, size);
}

// Under the lock. One task always fits an empty queue, so that no size is refused for ever.
bool thread_pool::state::queue_has_room(std::uint64_t size) const {
    if (queued_tasks == 0) return true;
    return queued_tasks < queue_task_bound.load() && size <= queue_byte_bound.load() &&
           queued_bytes <= queue_byte_bound.load() - size;
}

bool thread_pool::state::claim_and_post(boost::function<void()>& task, std::uint64_t size) {
    for (;;) {
        while (idle_count == 0) {
            // A worker leaves its park counted free under this lock, so the two counts read here
            // agree: no thread is started for a worker that is just waking.
            boost::unique_lock<boost::mutex> hold(lock);
            if (parked_count != 0) {
                thread_needed = true;
                park_condition.notify_one();
            } else if (idle_count != 0) {
                // freed meanwhile
            } else if (live_workers < thread_limit) {
                ++live_workers;
                hold.unlock();
                add_worker(true);
            } else if (!queue_has_room(size)) {
                return false;
            } else {
                // Every worker is busy and no more may start: the task waits its turn in the
                // queue, and the next worker to finish takes it instead of parking.
                ++waiting_tasks;
                ++queued_tasks;
                queued_bytes += size;
                post_waiting(task, size);
                return true;
            }
        }
        int free = idle_count;
        while (free > 0 && !idle_count.compare_exchange_weak(free, free - 1)) {
        }
        if (free > 0) {
            post(task);
            return true;
        }
        if (free < 0) {
            LOG(error) << "Unexpected error in threadpool.";
            return true;
        }
    }
}

void thread_pool::state::post(boost::function<void()>& task) {
    queue.post([this, task]() mutable { wrapper(task); });
}

// A task that waits for a worker counts against the queue's bounds until it starts.
void thread_pool::state::post_waiting(boost::function<void()>& task, std::uint64_t size) {
    queue.post([this, task, size]() mutable {
        {
            boost::lock_guard<boost::mutex> hold(lock);
            --queued_tasks;
            queued_bytes -= size;
        }
        wrapper(task);
    });
}

void thread_pool::state::stop() {
    {
        boost::lock_guard<boost::mutex> hold(lock);
        thread_needed = true;
        stopping = true;
        park_condition.notify_all();
    }
    keep_alive.reset();
    queue.stop();
}

void thread_pool::state::end_workers() { workers.join_all(std::chrono::milliseconds(1000)); }

thread_pool::thread_pool() : state_(std::make_shared<state>()) {
    try {
        state_->start_workers();
    } catch (...) {
        state_->stop();
        state_->end_workers();
        throw;
    }
}

thread_pool::~thread_pool() {
    try {
        state_->stop();
        // A reply post waits on the cloud for up to a minute and more; cut short, it ends its
        // task within the workers' grace, and no worker runs on into the process's end.
        cut_reply_posts();
        state_->end_workers();
    } catch (...) {
        // Nothing is left to tell at process exit; the workers end with the process.
    }
}

thread_pool* thread_pool::instance() {
    if (thread_pool* pool = published.load()) return pool;
    // The workers log, so the logger is made first and, at exit, outlives the pool.
    Log::Instance();
    static std::unique_ptr<thread_pool> holder;
    boost::lock_guard<boost::mutex> hold(instance_mutex);
    if (!holder) {
        request_memory::return_large_blocks();
        holder.reset(new thread_pool);
        published.store(holder.get());
    }
    return holder.get();
}

bool thread_pool::call(boost::function<void()> task, std::uint64_t size) {
    return state_->call(std::move(task), size);
}

int thread_pool::parked_workers() const { return state_->parked(); }

int thread_pool::worker_limit() {
    return std::max(fewest_worker_limit, static_cast<int>(boost::thread::hardware_concurrency()));
}

void thread_pool::set_park_time(std::chrono::milliseconds time) {
    park_milliseconds.store(time.count());
}

void thread_pool::set_queue_bound(std::size_t tasks, std::uint64_t bytes) {
    queue_task_bound.store(tasks);
    queue_byte_bound.store(bytes);
}

}  // namespace hv::pool
