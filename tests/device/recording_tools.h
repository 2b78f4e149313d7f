#pragma once
// Made-up router tools (on a ToolBench) that print a fixed text, exit with a chosen status and
// note every run with its exact arguments. For tests that check what the agent hands a tool and
// how often it runs one.

#include <string>
#include <vector>

#include "tests/device/tool_bench.h"

class RecordingTools {
  public:
    /// Puts a tool `name` on PATH that prints `output` and exits with `exit_status`.
    void tool(const std::string& name, const std::string& output, int exit_status = 0);

    /// Every run so far, in order: the tool's name followed by its arguments.
    std::vector<std::vector<std::string>> runs() const;
    /// The runs of one tool.
    std::vector<std::vector<std::string>> runs_of(const std::string& name) const;

  private:
    ToolBench bench_;
};
