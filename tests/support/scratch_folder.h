#pragma once
// A fresh folder of a test's own, removed with everything in it when the object goes.
// Made under $TMPDIR (or /tmp) with mkdtemp, so parallel tests never share one.

#include <string>

class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return root; }
    /// `relative` inside the folder.
    std::string operator/(const std::string& relative) const { return root + "/" + relative; }

  private:
    std::string root;
};

/// Sets QVAGENT_ROOT to a scratch folder for the life of the object, and restores it after.
class ScratchRoot {
  public:
    ScratchRoot();
    ~ScratchRoot();
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;

    const std::string& path() const { return folder.path(); }
    std::string operator/(const std::string& relative) const { return folder / relative; }

  private:
    ScratchFolder folder;
    bool had_root = false;
    std::string old_root;
};
