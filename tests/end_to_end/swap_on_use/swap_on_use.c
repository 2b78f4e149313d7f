// Loaded into the host with LD_PRELOAD, this puts a symbolic link in place of a folder at the
// moment the host first opens or examines an entry of a given name: between the host's share test
// and its use of the path, where an attacker with a share's write access would try it.
//
//   SWAP_NAME    the last element of the path whose first open, look, removal, rename or folder
//                creation triggers the swap
//   SWAP_PATH    the folder that is moved aside (to SWAP_PATH.away) and replaced by the link
//   SWAP_TARGET  where the link leads
//   SWAP_SKIP    how many such calls to let pass first (0 when not set)
//   SWAP_EVERY_LOOK  when set, an examination relative to a folder or of a link itself (fstatat,
//                lstat) counts as a look too, so that a test can act at every look in turn
//   SWAP_MARK    a file made at the swap, when set: the sign that it happened, also where the
//                host removes the folder that was moved aside
//   SWAP_PROGRAM the program in which it acts (the host, qvagentd, when not set): a tool that
//                the host starts, such as the transfer tool, may be named instead
//
// It acts only in that one program (the preload reaches the tools the host starts too), and only
// once per process.

#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "tests/support/preloaded_calls.h"

static int swapped;

static int is_the_program(void) {
    const char* program = getenv("SWAP_PROGRAM");
    char wanted[32];
    snprintf(wanted, sizeof wanted, "%s\n", program ? program : "qvagentd");
    char name[32] = {0};
    FILE* comm = fopen("/proc/self/comm", "r");
    if (!comm) return 0;
    const int read = fgets(name, sizeof name, comm) != NULL;
    fclose(comm);
    return read && strcmp(name, wanted) == 0;
}

static void swap_if_named(const char* path) {
    const char* name = getenv("SWAP_NAME");
    const char* folder = getenv("SWAP_PATH");
    const char* target = getenv("SWAP_TARGET");
    if (swapped || !path || !name || !folder || !target) return;
    const char* last = strrchr(path, '/');
    last = last ? last + 1 : path;
    if (strcmp(last, name) != 0 || !is_the_program()) return;
    static int passed;
    const char* skip = getenv("SWAP_SKIP");
    if (skip && passed++ < atoi(skip)) return;
    swapped = 1;
    char away[4096];
    snprintf(away, sizeof away, "%s.away", folder);
    // A folder no longer at its path (a moved folder's source, renamed to be removed) leaves
    // nothing to swap: no swap is marked.
    const int renamed = rename(folder, away) == 0;
    if (!renamed && errno == ENOENT) return;
    if (!renamed || symlink(target, folder) != 0) {
        perror("swap_on_use");
        abort();
    }
    const char* mark = getenv("SWAP_MARK");
    if (mark) {
        FILE* made = fopen(mark, "w");
        if (!made) {
            perror("swap_on_use");
            abort();
        }
        fclose(made);
    }
}

static int before_open(const char* path, int flags, int relative) {
    (void)flags;
    (void)relative;
    swap_if_named(path);
    return 0;
}

static int after_open(const char* path, int fd) {
    (void)path;
    return fd;
}

PRELOADED_OPENINGS

DIR* opendir(const char* path) {
    swap_if_named(path);
    return NEXT("opendir", DIR * (*)(const char*))(path);
}

int stat(const char* path, struct stat* status) {
    swap_if_named(path);
    return NEXT("stat", int (*)(const char*, struct stat*))(path, status);
}

int stat64(const char* path, struct stat64* status) {
    swap_if_named(path);
    return NEXT("stat64", int (*)(const char*, struct stat64*))(path, status);
}

static void swap_if_named_at_every_look(const char* path) {
    if (getenv("SWAP_EVERY_LOOK")) swap_if_named(path);
}

int fstatat(int folder, const char* path, struct stat* status, int flags) {
    swap_if_named_at_every_look(path);
    return NEXT("fstatat", int (*)(int, const char*, struct stat*, int))(folder, path, status,
                                                                         flags);
}

int fstatat64(int folder, const char* path, struct stat64* status, int flags) {
    swap_if_named_at_every_look(path);
    return NEXT("fstatat64", int (*)(int, const char*, struct stat64*, int))(folder, path, status,
                                                                             flags);
}

int lstat(const char* path, struct stat* status) {
    swap_if_named_at_every_look(path);
    return NEXT("lstat", int (*)(const char*, struct stat*))(path, status);
}

int lstat64(const char* path, struct stat64* status) {
    swap_if_named_at_every_look(path);
    return NEXT("lstat64", int (*)(const char*, struct stat64*))(path, status);
}

int unlink(const char* path) {
    swap_if_named(path);
    return NEXT("unlink", int (*)(const char*))(path);
}

int unlinkat(int folder, const char* path, int flags) {
    swap_if_named(path);
    return NEXT("unlinkat", int (*)(int, const char*, int))(folder, path, flags);
}

int rmdir(const char* path) {
    swap_if_named(path);
    return NEXT("rmdir", int (*)(const char*))(path);
}

int mkdir(const char* path, mode_t mode) {
    swap_if_named(path);
    return NEXT("mkdir", int (*)(const char*, mode_t))(path, mode);
}

int mkdirat(int folder, const char* path, mode_t mode) {
    swap_if_named(path);
    return NEXT("mkdirat", int (*)(int, const char*, mode_t))(folder, path, mode);
}

int rename(const char* from, const char* to) {
    swap_if_named(from);
    swap_if_named(to);
    return NEXT("rename", int (*)(const char*, const char*))(from, to);
}

// The host makes the no-replace rename as a system call of its own.
static int before_syscall(long number, const long* arguments) {
#ifdef SYS_renameat2
    if (number == SYS_renameat2) {
        swap_if_named((const char*)arguments[1]);
        swap_if_named((const char*)arguments[3]);
    }
#else
    (void)number;
    (void)arguments;
#endif
    return 0;
}

PRELOADED_SYSCALL
