#pragma once
// The pid file: the decimal process id and nothing else, written under an exclusive lockf lock.
// Used on the host's thread during start-up.

#include <string>

class PidFile {
  public:
    explicit PidFile(const std::string& path);
    explicit PidFile(const char* path);
    virtual ~PidFile();  ///< releases the lock and closes the file; the file stays
    PidFile(const PidFile&) = delete;
    PidFile& operator=(const PidFile&) = delete;

    /// Opens the file (made with mode 0644 when missing; a link or anything but a file of this
    /// user's own is refused, see open_own_file), takes the lock without waiting, truncates it
    /// and writes the calling process's id. Returns the write's result. A failed open or lock
    /// throws std::runtime_error with the system's error text, and nothing is written.
    int write();

  private:
    std::string path;
    int fd = -1;
};
