// Loaded into the host with LD_PRELOAD, this ends the host with SIGKILL at one chosen call made
// after it has first taken a lock with flock, as the out-of-memory killer may end it anywhere.
//
//   KILL_AT   the call to be killed at, counted from 1 over the calls below, in the host's own
//             process, from the first exclusive flock that succeeds
//
// The calls counted are those that make, change or map files and shared memory.

#define _GNU_SOURCE
#include <signal.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "tests/support/preloaded_calls.h"

static atomic_int locked;
static atomic_long calls;
static long kill_at;
static pid_t loader;

__attribute__((constructor)) static void read_settings(void) {
    loader = getpid();
    const char* at = getenv("KILL_AT");
    kill_at = at ? atol(at) : 0;
}

static void count_call(void) {
    if (!atomic_load(&locked) || getpid() != loader) return;
    if (atomic_fetch_add(&calls, 1) + 1 == kill_at) raise(SIGKILL);
}

int flock(int fd, int operation) {
    const int result = NEXT("flock", int (*)(int, int))(fd, operation);
    if (result == 0 && (operation & LOCK_EX) && getpid() == loader) atomic_store(&locked, 1);
    return result;
}

static int before_open(const char* path, int flags, int relative) {
    (void)path;
    (void)flags;
    (void)relative;
    count_call();
    return 0;
}

static int after_open(const char* path, int fd) {
    (void)path;
    return fd;
}

PRELOADED_OPENINGS

int shm_open(const char* name, int flags, mode_t mode) {
    count_call();
    return NEXT("shm_open", int (*)(const char*, int, mode_t))(name, flags, mode);
}

ssize_t write(int fd, const void* bytes, size_t size) {
    count_call();
    return NEXT("write", ssize_t(*)(int, const void*, size_t))(fd, bytes, size);
}

int close(int fd) {
    count_call();
    return NEXT("close", int (*)(int))(fd);
}

int fchmod(int fd, mode_t mode) {
    count_call();
    return NEXT("fchmod", int (*)(int, mode_t))(fd, mode);
}

int ftruncate(int fd, off_t length) {
    count_call();
    return NEXT("ftruncate", int (*)(int, off_t))(fd, length);
}

int ftruncate64(int fd, off64_t length) {
    count_call();
    return NEXT("ftruncate64", int (*)(int, off64_t))(fd, length);
}

int fstat(int fd, struct stat* status) {
    count_call();
    return NEXT("fstat", int (*)(int, struct stat*))(fd, status);
}

int fstat64(int fd, struct stat64* status) {
    count_call();
    return NEXT("fstat64", int (*)(int, struct stat64*))(fd, status);
}

void* mmap(void* address, size_t size, int protection, int flags, int fd, off_t offset) {
    if (fd >= 0) count_call();  // an allocation's anonymous memory is no step of a file
    return NEXT("mmap", void* (*)(void*, size_t, int, int, int, off_t))(address, size, protection,
                                                                        flags, fd, offset);
}

void* mmap64(void* address, size_t size, int protection, int flags, int fd, off64_t offset) {
    if (fd >= 0) count_call();
    return NEXT("mmap64", void* (*)(void*, size_t, int, int, int, off64_t))(
        address, size, protection, flags, fd, offset);
}

int rename(const char* from, const char* to) {
    count_call();
    return NEXT("rename", int (*)(const char*, const char*))(from, to);
}

int unlink(const char* path) {
    count_call();
    return NEXT("unlink", int (*)(const char*))(path);
}
