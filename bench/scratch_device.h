#pragma once
// A stand-in router on a memory file system, laid out by platform/router/make-scratch-router,
// with every tool that the agent may start wrapped so that its runs can be counted.
//
// While the object lives, QVAGENT_ROOT names its folder and PATH starts with the stand-in tools
// and the nvram tool (with the counting wrappers before them while a `counted_tool_runs` lives);
// children of the benchmark inherit both. The folder is removed when the object goes. Not
// thread-safe: it changes the environment.

#include <string>

namespace bench {

class ScratchDevice {
  public:
    /// `memory_folder` is where the router's folder is made (a tmpfs such as /dev/shm); its path
    /// may hold only letters, digits, "_" and "/". Throws std::runtime_error when the router
    /// cannot be laid out.
    explicit ScratchDevice(const std::string& memory_folder);
    ~ScratchDevice();
    ScratchDevice(const ScratchDevice&) = delete;
    ScratchDevice& operator=(const ScratchDevice&) = delete;

    const std::string& root() const { return root_; }
    /// The folder of the share `name` made here: "music", "photos" and "public" by the layout.
    std::string share_folder(const std::string& name) const;
    /// Adds shares until the device has `count` of them, each with a folder and an access list.
    void add_shares_up_to(int count) const;

    /// Runs of the wrapped tools since the last `forget_tool_runs`, one tool name per line.
    std::string tool_runs() const;
    void forget_tool_runs() const;

  private:
    friend class counted_tool_runs;
    std::string tool_path(bool counted) const;
    void wrap_tools() const;
    void tear_down() const;

    std::string root_;
    std::string old_path_;
};

/// While it lives, the children's tool runs go through the counting wrappers. Timed work runs
/// without it: a wrapper is one more shell at every run, which a router does not start.
class counted_tool_runs {
  public:
    explicit counted_tool_runs(const ScratchDevice& device);
    ~counted_tool_runs();
    counted_tool_runs(const counted_tool_runs&) = delete;
    counted_tool_runs& operator=(const counted_tool_runs&) = delete;

  private:
    const ScratchDevice& device_;
};

}  // namespace bench
