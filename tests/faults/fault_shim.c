// A preloaded library that fails one chosen call of one chosen libc function, so that the sweep
// can see what an operation does when that call fails.
//
//   QVAGENT_FAULT=FUNCTION:N:ERROR   fail the Nth call of FUNCTION (from 1) with errno ERROR
//                                    (a name such as EIO); ERROR "short" makes the Nth write
//                                    write half its bytes, and still succeed; ERROR "KILL" ends
//                                    the process with SIGKILL before the Nth call does anything
//   QVAGENT_FAULT_COUNTS=FILE        when disarmed, write "FUNCTION COUNT" lines to FILE, and
//                                    "fired" when the chosen call was failed
//   QVAGENT_FAULT_SPARE=END:END...   never fail the opening of a path that ends so, nor a read
//                                    or close of what it opened: files that stand in for what
//                                    does not fail on the device
//   QVAGENT_FAULT_REFUSE=FUNCTION:ERROR,...
//                                    fail every call of each FUNCTION with ERROR, uncounted, as a
//                                    file system or kernel that lacks the call does ("renameat2:
//                                    ENOSYS,linkat:EPERM" for a volume without the rename that
//                                    replaces nothing and without hard links)
//
// A pipe's reads and writes count apart from a file's ("pipe_read", "pipe_write"), and so does
// the opening of a folder ("open_folder"), which is how a folder is flushed to the disk.
//
// Only calls made while the host has armed the shim (fault_shim_arm(1)) count, and only in the
// process that loaded it: a forked child is left alone. The host takes LD_PRELOAD out of its
// environment, so that no program it runs inherits the shim.

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include "tests/support/preloaded_calls.h"

enum hooked {
    f_open,
    f_openat,
    f_creat,
    f_fopen,
    f_read,
    f_write,
    f_pwrite,
    f_fsync,
    f_fdatasync,
    f_ftruncate,
    f_rename,
    f_renameat,
    f_renameat2,
    f_unlink,
    f_unlinkat,
    f_rmdir,
    f_mkdir,
    f_mkdirat,
    f_link,
    f_linkat,
    f_symlink,
    f_copy_file_range,
    f_sendfile,
    f_pipe,
    f_pipe2,
    f_dup2,
    f_fork,
    f_vfork,
    f_posix_spawn,
    f_execve,
    f_close,
    f_pipe_read,
    f_pipe_write,
    f_open_folder,
    f_fstatat,
    f_count
};

static const char* const names[f_count] = {
    "open",      "openat",    "creat",      "fopen",           "read",        "write",
    "pwrite",    "fsync",     "fdatasync",  "ftruncate",       "rename",      "renameat",
    "renameat2", "unlink",    "unlinkat",   "rmdir",           "mkdir",       "mkdirat",
    "link",      "linkat",    "symlink",    "copy_file_range", "sendfile",    "pipe",
    "pipe2",     "dup2",      "fork",       "vfork",           "posix_spawn", "execve",
    "close",     "pipe_read", "pipe_write", "open_folder",     "fstatat",
};

static const struct {
    const char* name;
    int value;
} errors[] = {
    {"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EINTR", EINTR},
    {"EAGAIN", EAGAIN}, {"ENOMEM", ENOMEM}, {"EMFILE", EMFILE}, {"EROFS", EROFS},
    {"EDQUOT", EDQUOT}, {"EPERM", EPERM},   {"EXDEV", EXDEV},   {"ENOENT", ENOENT},
    {"EPIPE", EPIPE},   {"ENOSYS", ENOSYS}, {"EINVAL", EINVAL},
};

static atomic_int armed;
static atomic_long counts[f_count];
static atomic_int fired;
static int chosen = -1;
static long chosen_call;
static int chosen_error;
static int short_write;
static int kill_call;
static pid_t loader;
static char spared_ends[512];
static atomic_char spared[4096];  // descriptors opened from a spared path
static int refused[f_count];      // the error that every call of a function gets, or 0

static int is_spared_path(const char* path) {
    const size_t length = strlen(path);
    for (const char* end = spared_ends; *end;) {
        const char* stop = strchr(end, ':');
        const size_t size = stop ? (size_t)(stop - end) : strlen(end);
        if (size > 0 && size <= length && strncmp(path + length - size, end, size) == 0) return 1;
        if (!stop) break;
        end = stop + 1;
    }
    return 0;
}

static int is_spared_fd(int fd) { return fd >= 0 && fd < 4096 && atomic_load(&spared[fd]); }

static int mark_spared(int fd, int on) {
    if (fd >= 0 && fd < 4096) atomic_store(&spared[fd], (char)on);
    return fd;
}

static int error_named(const char* name) {
    for (size_t i = 0; i < sizeof errors / sizeof errors[0]; ++i) {
        if (strcmp(errors[i].name, name) == 0) return errors[i].value;
    }
    return 0;
}

static int function_named(const char* name) {
    for (int i = 0; i < f_count; ++i) {
        if (strcmp(names[i], name) == 0) return i;
    }
    return -1;
}

static void read_refusals(const char* setting) {
    char function[64];
    char error[16];
    int used = 0;
    while (*setting) {
        if (sscanf(setting, "%63[^:]:%15[^,]%n", function, error, &used) != 2) used = 0;
        const int refusing = used > 0 ? function_named(function) : -1;
        if (refusing < 0 || error_named(error) == 0) {
            fprintf(stderr, "fault shim: cannot read QVAGENT_FAULT_REFUSE at %s\n", setting);
            _exit(99);
        }
        refused[refusing] = error_named(error);
        setting += used;
        if (*setting == ',') ++setting;
    }
}

__attribute__((constructor)) static void read_settings(void) {
    loader = getpid();
    const char* spare = getenv("QVAGENT_FAULT_SPARE");
    if (spare) snprintf(spared_ends, sizeof spared_ends, "%s", spare);
    const char* refuse = getenv("QVAGENT_FAULT_REFUSE");
    if (refuse) read_refusals(refuse);
    const char* fault = getenv("QVAGENT_FAULT");
    if (!fault || !*fault) return;
    char function[64];
    char error[16];
    long call = 0;
    if (sscanf(fault, "%63[^:]:%ld:%15s", function, &call, error) != 3 || call < 1) {
        fprintf(stderr, "fault shim: cannot read QVAGENT_FAULT=%s\n", fault);
        _exit(99);
    }
    chosen = function_named(function);
    short_write = strcmp(error, "short") == 0;
    kill_call = strcmp(error, "KILL") == 0;
    chosen_error = error_named(error);
    if (chosen < 0 || (!short_write && !kill_call && chosen_error == 0)) {
        fprintf(stderr, "fault shim: unknown function or error in QVAGENT_FAULT=%s\n", fault);
        _exit(99);
    }
    chosen_call = call;
}

// Counts a call; true when this is the one to fail. Sets errno for it.
// Set while a child made by vfork may run in our memory: its calls count as ours, in the same
// counters, since the loader's thread waits in vfork meanwhile. The loader's next call ends it.
static atomic_int vfork_child_may_run;

static int fails(enum hooked function) {
    if (!atomic_load(&armed)) return 0;
    if (getpid() == loader) {
        atomic_store(&vfork_child_may_run, 0);
    } else if (!atomic_load(&vfork_child_may_run)) {
        return 0;  // a forked copy: its counts would never reach us
    }
    if (refused[function]) {
        errno = refused[function];
        return 1;
    }
    const long call = atomic_fetch_add(&counts[function], 1) + 1;
    if ((int)function != chosen || call != chosen_call) return 0;
    atomic_store(&fired, 1);
    // In a child made by vfork the call is the loader's own work: the loader is the one killed.
    if (kill_call) kill(loader, SIGKILL);
    if (short_write) return 0;
    errno = chosen_error;
    return 1;
}

static int shortens(enum hooked function) {
    return short_write && (int)function == chosen && atomic_load(&fired) &&
           atomic_load(&counts[function]) == chosen_call;
}

void fault_shim_arm(int on) {
    atomic_store(&armed, on);
    if (on) return;
    const char* report = getenv("QVAGENT_FAULT_COUNTS");
    if (!report) return;
    FILE* out = fopen(report, "w");
    if (!out) return;
    for (int i = 0; i < f_count; ++i) {
        if (counts[i] > 0) fprintf(out, "%s %ld\n", names[i], (long)counts[i]);
    }
    if (atomic_load(&fired)) fprintf(out, "fired\n");
    fclose(out);
}

// Counts an opening, unless its path is spared; true when it is the one to fail.
static int open_fails(const char* path, int flags, enum hooked counted) {
    if (is_spared_path(path)) return 0;
    return fails((flags & O_DIRECTORY) ? f_open_folder : counted);
}

static int before_open(const char* path, int flags, int relative) {
    return open_fails(path, flags, relative ? f_openat : f_open);
}

static int after_open(const char* path, int fd) { return mark_spared(fd, is_spared_path(path)); }

PRELOADED_OPENINGS

int creat(const char* path, mode_t mode) {
    if (fails(f_creat)) return -1;
    return NEXT("creat", int (*)(const char*, mode_t))(path, mode);
}

#define FOPEN_LIKE(function)                                                     \
    FILE* function(const char* path, const char* how) {                          \
        if (fails(f_fopen)) return NULL;                                         \
        return NEXT(#function, FILE * (*)(const char*, const char*))(path, how); \
    }
FOPEN_LIKE(fopen)
FOPEN_LIKE(fopen64)

// A pipe or socket gives other errors than a file: they are swept apart.
static int is_file(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

ssize_t read(int fd, void* data, size_t size) {
    if (!is_spared_fd(fd) && fails(is_file(fd) ? f_read : f_pipe_read)) return -1;
    return NEXT("read", ssize_t(*)(int, void*, size_t))(fd, data, size);
}

ssize_t write(int fd, const void* data, size_t size) {
    const enum hooked kind = is_file(fd) ? f_write : f_pipe_write;
    if (fails(kind)) return -1;
    if (shortens(kind) && size > 1) size /= 2;
    return NEXT("write", ssize_t(*)(int, const void*, size_t))(fd, data, size);
}

#define PWRITE_LIKE(function, offset_type)                                                        \
    ssize_t function(int fd, const void* data, size_t size, offset_type offset) {                 \
        if (fails(f_pwrite)) return -1;                                                           \
        if (shortens(f_pwrite) && size > 1) size /= 2;                                            \
        return NEXT(#function, ssize_t(*)(int, const void*, size_t, offset_type))(fd, data, size, \
                                                                                  offset);        \
    }
PWRITE_LIKE(pwrite, off_t)
PWRITE_LIKE(pwrite64, off64_t)

#define ONE_FD(function, counted)                 \
    int function(int fd) {                        \
        if (fails(counted)) return -1;            \
        return NEXT(#function, int (*)(int))(fd); \
    }
ONE_FD(fsync, f_fsync)
ONE_FD(fdatasync, f_fdatasync)

#define FTRUNCATE_LIKE(function, offset_type)                          \
    int function(int fd, offset_type length) {                         \
        if (fails(f_ftruncate)) return -1;                             \
        return NEXT(#function, int (*)(int, offset_type))(fd, length); \
    }
FTRUNCATE_LIKE(ftruncate, off_t)
FTRUNCATE_LIKE(ftruncate64, off64_t)

#define TWO_PATHS(function, counted)                                         \
    int function(const char* from, const char* to) {                         \
        if (fails(counted)) return -1;                                       \
        return NEXT(#function, int (*)(const char*, const char*))(from, to); \
    }
TWO_PATHS(rename, f_rename)
TWO_PATHS(link, f_link)
TWO_PATHS(symlink, f_symlink)

int renameat(int from_folder, const char* from, int to_folder, const char* to) {
    if (fails(f_renameat)) return -1;
    return NEXT("renameat", int (*)(int, const char*, int, const char*))(from_folder, from,
                                                                         to_folder, to);
}

int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned flags) {
    if (fails(f_renameat2)) return -1;
    return NEXT("renameat2", int (*)(int, const char*, int, const char*, unsigned))(
        from_folder, from, to_folder, to, flags);
}

int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) {
    if (fails(f_linkat)) return -1;
    return NEXT("linkat", int (*)(int, const char*, int, const char*, int))(from_folder, from,
                                                                            to_folder, to, flags);
}

#define FSTATAT_LIKE(function, status_type)                                                        \
    int function(int folder, const char* path, status_type* status, int flags) {                   \
        if (fails(f_fstatat)) return -1;                                                           \
        return NEXT(#function, int (*)(int, const char*, status_type*, int))(folder, path, status, \
                                                                             flags);               \
    }
FSTATAT_LIKE(fstatat, struct stat)
FSTATAT_LIKE(fstatat64, struct stat64)

#define ONE_PATH(function, counted)                         \
    int function(const char* path) {                        \
        if (fails(counted)) return -1;                      \
        return NEXT(#function, int (*)(const char*))(path); \
    }
ONE_PATH(unlink, f_unlink)
ONE_PATH(rmdir, f_rmdir)

int unlinkat(int folder, const char* path, int flags) {
    if (fails(f_unlinkat)) return -1;
    return NEXT("unlinkat", int (*)(int, const char*, int))(folder, path, flags);
}

int mkdir(const char* path, mode_t mode) {
    if (fails(f_mkdir)) return -1;
    return NEXT("mkdir", int (*)(const char*, mode_t))(path, mode);
}

int mkdirat(int folder, const char* path, mode_t mode) {
    if (fails(f_mkdirat)) return -1;
    return NEXT("mkdirat", int (*)(int, const char*, mode_t))(folder, path, mode);
}

ssize_t copy_file_range(int from, off64_t* from_offset, int to, off64_t* to_offset, size_t size,
                        unsigned flags) {
    if (fails(f_copy_file_range)) return -1;
    return NEXT("copy_file_range", ssize_t(*)(int, off64_t*, int, off64_t*, size_t, unsigned))(
        from, from_offset, to, to_offset, size, flags);
}

#define SENDFILE_LIKE(function, offset_type)                                                 \
    ssize_t function(int to, int from, offset_type* offset, size_t size) {                   \
        if (fails(f_sendfile)) return -1;                                                    \
        return NEXT(#function, ssize_t(*)(int, int, offset_type*, size_t))(to, from, offset, \
                                                                           size);            \
    }
SENDFILE_LIKE(sendfile, off_t)
SENDFILE_LIKE(sendfile64, off64_t)

// The kernel's copy and the rename that replaces nothing are reached through syscall() too, where
// the C library lacks their wrappers.
static int before_syscall(long number, const long* arguments) {
    (void)arguments;
#ifdef SYS_copy_file_range
    if (number == SYS_copy_file_range && fails(f_copy_file_range)) return 1;
#endif
#ifdef SYS_renameat2
    if (number == SYS_renameat2 && fails(f_renameat2)) return 1;
#endif
    return 0;
}

PRELOADED_SYSCALL

int pipe(int fds[2]) {
    if (fails(f_pipe)) return -1;
    return NEXT("pipe", int (*)(int*))(fds);
}

int pipe2(int fds[2], int flags) {
    if (fails(f_pipe2)) return -1;
    return NEXT("pipe2", int (*)(int*, int))(fds, flags);
}

int dup2(int from, int to) {
    if (fails(f_dup2)) return -1;
    return NEXT("dup2", int (*)(int, int))(from, to);
}

pid_t fork(void) {
    if (fails(f_fork)) return -1;
    return NEXT("fork", pid_t(*)(void))();
}

// A vfork child returns into its caller's frame while the caller is suspended, so vfork cannot
// be wrapped by a function of our own: on x86-64 it is a jump to the real one once the fault is
// ruled out, which leaves no frame behind. Elsewhere a fork stands in for it, which a caller that
// needs the shared memory must notice (and then takes its forked road).
__attribute__((used, noinline)) static int vfork_fails(void) { return fails(f_vfork); }

#if defined(__x86_64__)
__attribute__((used, noinline)) static int shared_vfork_fails(void) {
    if (vfork_fails()) return 1;
    atomic_store(&vfork_child_may_run, 1);
    return 0;
}
#endif

#if defined(__x86_64__)
__attribute__((used)) static pid_t (*real_vfork)(void);

__attribute__((constructor)) static void find_vfork(void) {
    real_vfork = (pid_t(*)(void))dlsym(RTLD_NEXT, "vfork");
}

__attribute__((naked)) pid_t vfork(void) {
    __asm__(
        "sub $8, %rsp\n\t"
        "call shared_vfork_fails\n\t"
        "add $8, %rsp\n\t"
        "test %eax, %eax\n\t"
        "jnz 1f\n\t"
        "jmp *real_vfork(%rip)\n"
        "1:\n\t"
        "mov $-1, %eax\n\t"
        "ret");
}
#else
pid_t vfork(void) {
    if (vfork_fails()) return -1;
    return NEXT("fork", pid_t(*)(void))();
}
#endif

// The exec of a program, in the child that is to become it.
int execve(const char* path, char* const argv[], char* const envp[]) {
    if (fails(f_execve)) return -1;
    return NEXT("execve", int (*)(const char*, char* const*, char* const*))(path, argv, envp);
}

#define SPAWN_LIKE(function)                                                                    \
    int function(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,       \
                 const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) { \
        if (fails(f_posix_spawn)) return chosen_error;                                          \
        return NEXT(#function, int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*,  \
                                       const posix_spawnattr_t*, char* const*, char* const*))(  \
            pid, path, actions, attributes, argv, envp);                                        \
    }
SPAWN_LIKE(posix_spawn)
SPAWN_LIKE(posix_spawnp)

int close(int fd) {
    // The descriptor is closed all the same, as Linux does when close reports an error; only a
    // file's close can report a write that did not reach the disk.
    const int file = is_file(fd) && !is_spared_fd(fd);
    mark_spared(fd, 0);
    const int result = NEXT("close", int (*)(int))(fd);
    if (file && fails(f_close)) return -1;
    return result;
}
