#pragma once
// An owned file descriptor. Every descriptor it creates is close-on-exec and above 2, so that it
// can neither leak into a child nor be taken for a standard stream when one of those is closed.
// Not thread-safe: one owner at a time, moved, never copied.

#include <utility>

namespace HVS {

class unique_fd {
  public:
    unique_fd() = default;
    explicit unique_fd(int fd) noexcept : fd_(fd) {}
    unique_fd(unique_fd&& other) noexcept : fd_(other.release()) {}
    unique_fd& operator=(unique_fd&& other) noexcept;
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;
    /// Closes the descriptor, ignoring the result: use `close` where it matters (a writer).
    ~unique_fd() { reset(); }

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    int release() noexcept { return std::exchange(fd_, -1); }
    void reset(int fd = -1) noexcept;
    /// Closes now and gives close()'s result (0, or -1 with errno); the object is empty after.
    int close() noexcept;

    /// Opens `path` for reading; invalid with errno set on failure.
    static unique_fd open_read(const char* path);
    /// A pipe as {reading end, writing end}; both invalid with errno set on failure.
    static std::pair<unique_fd, unique_fd> pipe();

  private:
    int fd_ = -1;
};

}  // namespace HVS
