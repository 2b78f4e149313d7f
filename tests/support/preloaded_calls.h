#pragma once
// The shape that the libraries preloaded into a host share: the next definition of a call, the
// mode argument of an opening, and the openings and syscall() wrapped around a step of the
// library's own.
//
// A library that wraps the openings (PRELOADED_OPENINGS) defines before it:
//   static int before_open(const char* path, int flags, int relative);
//       nonzero fails the opening with -1 and the errno it set; `relative` for openat
//   static int after_open(const char* path, int fd);
//       what the opening returns, given what the real one returned
// and one that wraps syscall() (PRELOADED_SYSCALL):
//   static int before_syscall(long number, const long* arguments);
//       nonzero fails the call with -1 and the errno it set

#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/types.h>

#define NEXT(function, type) ((type)dlsym(RTLD_NEXT, function))

// An opening carries a mode only when it may create a file: with O_CREAT, or with the whole of
// O_TMPFILE. O_TMPFILE contains O_DIRECTORY, so a folder's opening alone carries none.
static inline mode_t mode_argument(int flags, va_list arguments) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

#define PRELOADED_OPEN(function)                                                               \
    int function(const char* path, int flags, ...) {                                           \
        va_list arguments;                                                                     \
        va_start(arguments, flags);                                                            \
        const mode_t mode = mode_argument(flags, arguments);                                   \
        va_end(arguments);                                                                     \
        if (before_open(path, flags, 0)) return -1;                                            \
        return after_open(path,                                                                \
                          NEXT(#function, int (*)(const char*, int, ...))(path, flags, mode)); \
    }

#define PRELOADED_OPENAT(function)                                                    \
    int function(int folder, const char* path, int flags, ...) {                      \
        va_list arguments;                                                            \
        va_start(arguments, flags);                                                   \
        const mode_t mode = mode_argument(flags, arguments);                          \
        va_end(arguments);                                                            \
        if (before_open(path, flags, 1)) return -1;                                   \
        return after_open(path, NEXT(#function, int (*)(int, const char*, int, ...))( \
                                    folder, path, flags, mode));                      \
    }

#define PRELOADED_OPENINGS   \
    PRELOADED_OPEN(open)     \
    PRELOADED_OPEN(open64)   \
    PRELOADED_OPENAT(openat) \
    PRELOADED_OPENAT(openat64)

// syscall() passes on six arguments whatever the call takes: the unused ones are never read.
#define PRELOADED_SYSCALL                                                                        \
    long syscall(long number, ...) {                                                             \
        va_list arguments;                                                                       \
        va_start(arguments, number);                                                             \
        long a[6];                                                                               \
        for (int i = 0; i < 6; ++i) a[i] = va_arg(arguments, long);                              \
        va_end(arguments);                                                                       \
        if (before_syscall(number, a)) return -1;                                                \
        return NEXT("syscall", long (*)(long, ...))(number, a[0], a[1], a[2], a[3], a[4], a[5]); \
    }
