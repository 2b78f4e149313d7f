// The one bound on what remote requests hold: a waiting share taken at acceptance, a work charge
// taken in turn on the worker, both given back in every way a request can end.

#include "core/request_memory.h"

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

namespace {

using request_memory::charge;
using request_memory::line_length;

TEST(RequestMemory, AWaitingRequestLeavesItsShareWhenItStarts) {
    auto first = charge::accept(line_length);
    ASSERT_TRUE(first);
    EXPECT_FALSE(charge::accept(line_length)) << "two of the longest requests waited at once";
    first->start();
    auto second = charge::accept(line_length);
    EXPECT_TRUE(second);
    // Given back whether it ran or not: a third fits once both are gone.
    first.reset();
    second.reset();
    EXPECT_TRUE(charge::accept(line_length));
}

// A worker interrupted at shutdown while it waits for room must not keep the workers behind it
// waiting for ever.
TEST(RequestMemory, AnInterruptedWaitForRoomLeavesItsTurn) {
    auto working = charge::accept(line_length);
    ASSERT_TRUE(working);
    working->start();
    auto waiting = charge::accept(line_length);
    ASSERT_TRUE(waiting);
    bool interrupted = false;
    boost::thread worker([&] {
        try {
            waiting->start();  // two of the longest requests do not fit in work at once
        } catch (const boost::thread_interrupted&) {
            interrupted = true;
        }
    });
    worker.interrupt();
    worker.join();
    EXPECT_TRUE(interrupted);
    waiting.reset();

    working.reset();
    auto next = charge::accept(line_length);
    ASSERT_TRUE(next);
    next->start();  // returns only when the interrupted turn has gone
}

}  // namespace
