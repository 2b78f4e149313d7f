#pragma once
// The permission bits of what the agent creates, looked at under the daemon's umask.

#include <sys/types.h>

#include <string>

/// Sets the process's umask to 0, as a daemon's is, until it goes. Not thread-safe.
class daemon_umask {
  public:
    daemon_umask();
    ~daemon_umask();
    daemon_umask(const daemon_umask&) = delete;
    daemon_umask& operator=(const daemon_umask&) = delete;

  private:
    mode_t old_;
};

/// The permission bits (mode & 07777) of the entry at `path`, a link not followed; throws when
/// there is none.
mode_t permission_bits(const std::string& path);
