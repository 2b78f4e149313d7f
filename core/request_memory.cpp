#include "core/request_memory.h"

#include <malloc.h>
#include <qvagent/Transaction.h>

#include <algorithm>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <list>

namespace request_memory {
namespace {

// The task, the transaction and its small fields, whatever the line's length.
constexpr std::uint64_t request_overhead = 4096;
// What the parse lets a family and a guid be.
constexpr std::uint64_t longest_family = Transaction::max_family_length;
constexpr std::uint64_t longest_guid = Transaction::max_guid_length;

struct account {
    boost::mutex lock;
    boost::condition_variable changed;
    std::uint64_t waiting = 0;
    std::uint64_t working = 0;
    std::list<const charge*> turns;  // workers start their requests in the order they asked
};

account& the_account() {
    static account* const kept = new account;  // never destroyed: see the header
    return *kept;
}

std::uint64_t document_charge(std::size_t line) {
    // A document comes in base64 and longer ones are refused before they are decoded.
    const std::uint64_t text = std::min<std::uint64_t>(line / 4 * 3 + 3, document_length);
    // Every part takes two bytes of text at least ("<a/>x" is an element and a text).
    const std::uint64_t parts = std::min<std::uint64_t>(text / 2, document_parts);
    // The decoded text, the reader's copy of it, what the parse copies out, and the parts.
    return 3 * text + parts * bytes_per_document_part;
}

constexpr std::uint64_t most_copies = longest_guid + 2 * longest_family;
static_assert(line_length + line_length / 4 * 3 + 3 + most_copies + request_overhead <=
                  waiting_bound,
              "the longest request can wait");
static_assert(line_length + line_length / 4 * 3 + 3 + most_copies + request_overhead +
                      3 * document_length + document_parts * bytes_per_document_part <=
                  work_bound,
              "the costliest request can run");

}  // namespace

std::uint64_t waiting_charge(std::size_t length) {
    // The line, the auth info and callback address decoded from it, and the copies of its guid
    // and of its family (two: the transaction's method and the task's), which the parse keeps
    // short.
    const std::uint64_t copies = std::min<std::uint64_t>(length, longest_guid) +
                                 2 * std::min<std::uint64_t>(length, longest_family);
    return length + std::uint64_t{length} / 4 * 3 + 3 + copies + request_overhead;
}

std::uint64_t work_charge(std::size_t length) {
    // A command copies its arguments out of the line, or reads a document: not both.
    return waiting_charge(length) + std::max<std::uint64_t>(length, document_charge(length));
}

void return_large_blocks() {
#ifdef __GLIBC__
    // A fixed threshold also keeps the trimming threshold from growing with it.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

std::shared_ptr<charge> charge::accept(std::size_t length) {
    auto taken = std::make_shared<charge>(length);  // holds nothing until its share is taken
    account& all = the_account();
    const std::uint64_t share = waiting_charge(length);
    const boost::lock_guard<boost::mutex> hold(all.lock);
    if (share > waiting_bound - all.waiting) return nullptr;
    all.waiting += share;
    taken->held_ = held::waiting;
    return taken;
}

void charge::start() {
    if (held_ != held::waiting) return;
    account& all = the_account();
    const std::uint64_t needed = work_charge(length_);
    boost::unique_lock<boost::mutex> hold(all.lock);
    all.turns.push_back(this);
    try {
        all.changed.wait(
            hold, [&] { return all.turns.front() == this && needed <= work_bound - all.working; });
    } catch (...) {
        // An interrupted worker leaves its turn, so that the workers behind it are not held.
        all.turns.remove(this);
        all.changed.notify_all();
        throw;
    }
    all.turns.pop_front();
    all.working += needed;
    all.waiting -= waiting_charge(length_);
    held_ = held::working;
    all.changed.notify_all();
}

void charge::release() {
    if (held_ == held::nothing) return;
    account& all = the_account();
    {
        const boost::lock_guard<boost::mutex> hold(all.lock);
        if (held_ == held::waiting) all.waiting -= waiting_charge(length_);
        if (held_ == held::working) all.working -= work_charge(length_);
        held_ = held::nothing;
    }
    all.changed.notify_all();
}

}  // namespace request_memory
