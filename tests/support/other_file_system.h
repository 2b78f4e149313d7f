#pragma once
// A scratch folder on another file system than the test's own scratch folders, for what happens
// between volumes. Made under /dev/shm (memory), removed with everything in it when it goes.

#include <string>

class OtherFileSystemFolder {
  public:
    OtherFileSystemFolder();
    ~OtherFileSystemFolder();
    OtherFileSystemFolder(const OtherFileSystemFolder&) = delete;
    OtherFileSystemFolder& operator=(const OtherFileSystemFolder&) = delete;

    /// Empty when no folder could be made there.
    const std::string& path() const { return root; }
    std::string operator/(const std::string& relative) const { return root + "/" + relative; }
    /// True when the folder exists and lies on another file system than `elsewhere`.
    bool is_apart_from(const std::string& elsewhere) const;

  private:
    std::string root;
};
