#pragma once
// The process's log records, as the console sink writes them, for tests to read.
//
// capture_log_records() must run before the process's first record (a test environment does
// it): it points the logger's console sink at every severity and sends standard error to a file
// that is removed at once and read through a descriptor kept until the process ends.
// QVAGENT_ROOT is left as it was found.

#include <sys/types.h>

#include <string>
#include <vector>

void capture_log_records();

/// The records written since this object was made.
class LogRecords {
  public:
    LogRecords();
    std::string text() const;
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }
    /// Lines whose message (what follows the level prefix) is exactly `message`.
    int count_exact(const std::string& message) const;
    /// The messages of the records, in the order written.
    std::vector<std::string> messages() const;
    /// Whether records with exactly these messages were written in this order (others may lie
    /// between them).
    bool in_order(const std::vector<std::string>& expected) const;

  private:
    off_t mark;
};
