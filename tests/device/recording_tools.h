#pragma once
// Router tools that print a fixed text, exit with a chosen status and note every run with its
// exact arguments, on PATH before the real ones, under a scratch QVAGENT_ROOT. For tests that
// check what the agent asks of a tool and how often.

#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

class RecordingTools {
  public:
    RecordingTools();
    ~RecordingTools();
    RecordingTools(const RecordingTools&) = delete;
    RecordingTools& operator=(const RecordingTools&) = delete;

    /// Puts a tool `name` on PATH that prints `output` and exits with `exit_status`.
    void tool(const std::string& name, const std::string& output, int exit_status = 0);

    /// Every run so far, in order: the tool's name followed by its arguments.
    std::vector<std::vector<std::string>> runs() const;
    /// The runs of one tool.
    std::vector<std::vector<std::string>> runs_of(const std::string& name) const;

    const ScratchRoot& root() const { return root_; }

  private:
    ScratchRoot root_;
    std::string old_path_;
};
