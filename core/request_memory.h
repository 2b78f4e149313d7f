#pragma once
// The one bound on the memory that remote requests hold, from their acceptance to the end of
// their work.
//
// A request is charged from its line's length alone, for all it can come to cost, so that it
// never needs more once it runs:
// - while it waits for a worker: its line and the fields decoded from it;
// - in work: that, and the larger of the copies its command makes of its arguments and of what
//   a document may cost: the decoded text, the XML reader's copy and its tree of as many parts as
//   the document limits allow, and what the parse copies out.
// What waits shares `waiting_bound`; a request whose share does not fit is refused at once. A
// worker starts a request only when its charge fits `work_bound`, in the order the workers came
// to it, and otherwise waits for the requests in work to give theirs back. Those need nothing
// more to finish, so the wait ends. A charge is given back once the command has run and the
// request has let go of its text, before its reply is posted: a reply is not charged.
//
// Thread-safe. The account is never destroyed, so that a worker still waiting at process exit
// finds it.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace request_memory {

constexpr std::uint64_t mebibyte = 1024 * 1024;

/// What the requests waiting for a worker hold, in all, at most.
constexpr std::uint64_t waiting_bound = 15 * mebibyte;
/// What the requests in work are charged, in all, at most.
constexpr std::uint64_t work_bound = 36 * mebibyte;

/// The document limits that a charge allows for: its decoded length, its elements, texts,
/// comments, declarations and attributes, and the bytes that each of those may cost the reader's
/// tree and the parse together.
constexpr std::size_t document_length = 1024 * 1024;
constexpr std::size_t document_parts = 98304;
constexpr std::size_t bytes_per_document_part = 24 * sizeof(void*);

/// The longest line that a request may have for its charges to fit the bounds.
constexpr std::size_t line_length = 8 * 1024 * 1024;

/// What a request of a line of `length` bytes holds while it waits.
std::uint64_t waiting_charge(std::size_t length);
/// What a request of a line of `length` bytes may cost in work, its waiting share included.
std::uint64_t work_charge(std::size_t length);

/// Has the allocator give every block of 128 KiB or more back to the system when it is freed.
/// Left to itself, glibc's allocator raises that threshold to the largest block freed so far, and
/// each worker's arena then keeps the megabytes its last request used: the charges bound what
/// is in use, and this keeps what is resident close to it. Called once, before the first worker
/// starts; does nothing with another C library.
void return_large_blocks();

/// One request's place in the bound. Given back when destroyed.
class charge {
  public:
    /// Takes the waiting share of a request of a line of `length` bytes; null when the
    /// waiting requests hold too much to take it.
    static std::shared_ptr<charge> accept(std::size_t length);

    /// Waits until the request's work charge fits, then holds it in place of its waiting share.
    /// Called once, on the worker; a thread interruption ends the wait (and leaves as
    /// `boost::thread_interrupted`) with nothing taken.
    void start();
    /// Gives back what is held; the second call does nothing.
    void release();

    explicit charge(std::size_t length) : length_(length) {}
    ~charge() { release(); }
    charge(const charge&) = delete;
    charge& operator=(const charge&) = delete;

  private:
    enum class held { waiting, working, nothing };
    std::size_t length_;
    held held_ = held::nothing;
};

}  // namespace request_memory
