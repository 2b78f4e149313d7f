// Every test of this program may read the records it caused (tests/support/log_capture.h): the
// console sink is pointed at a file, at every severity, before the first record is written.

#include <gtest/gtest.h>

#include "tests/support/log_capture.h"

namespace {

class CaptureRecords : public testing::Environment {
  public:
    void SetUp() override { capture_log_records(); }
};

const auto* const capture = testing::AddGlobalTestEnvironment(new CaptureRecords);

}  // namespace
