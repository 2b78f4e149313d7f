#pragma once
// A scratch QVAGENT_ROOT (with its own nvram) and a folder of made-up router tools put first on
// PATH, so a test decides exactly what each tool prints. Restores PATH when it goes.

#include <string>

#include "tests/support/scratch_folder.h"

class ToolBench {
  public:
    ToolBench();
    ~ToolBench();
    ToolBench(const ToolBench&) = delete;
    ToolBench& operator=(const ToolBench&) = delete;

    /// Puts a program `name` on PATH whose body is the POSIX shell text `script`.
    void install(const std::string& name, const std::string& script);
    /// Writes an executable POSIX shell script to `relative` under the root.
    void script(const std::string& relative, const std::string& body) const;
    /// Puts a program `name` on PATH that prints `text` exactly, whatever its arguments.
    void prints(const std::string& name, const std::string& text);
    /// Writes `text` to `relative` under the root, making its folders.
    void write(const std::string& relative, const std::string& text) const;
    /// The text of `relative` under the root; "" when it is missing.
    std::string read(const std::string& relative) const;

    const std::string& path() const { return root.path(); }
    std::string operator/(const std::string& relative) const { return root / relative; }

  private:
    ScratchRoot root;
    std::string old_path;
};
