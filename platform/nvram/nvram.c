/* The store is a file of "name=value\0" records, as a router's flash partition holds them. */

#include "nvram.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

struct buffer {
    char* data;
    size_t size;
};

struct interned {
    char* text;
    struct interned* next;
};

static pthread_mutex_t interned_lock = PTHREAD_MUTEX_INITIALIZER;
static struct interned* interned_values;

/* Returned values are never freed, so one copy per distinct value is kept and handed out. */
static char* intern(const char* value, size_t length) {
    char* found = NULL;
    pthread_mutex_lock(&interned_lock);
    for (struct interned* at = interned_values; at != NULL && found == NULL; at = at->next) {
        if (strlen(at->text) == length && memcmp(at->text, value, length) == 0) found = at->text;
    }
    if (found == NULL) {
        struct interned* node = malloc(sizeof *node);
        char* text = malloc(length + 1);
        if (node != NULL && text != NULL) {
            memcpy(text, value, length);
            text[length] = '\0';
            node->text = text;
            node->next = interned_values;
            interned_values = node;
            found = text;
        } else {
            free(node);
            free(text);
        }
    }
    pthread_mutex_unlock(&interned_lock);
    return found;
}

static int store_path(char* out, size_t room, const char* suffix) {
    const char* root = getenv("QVAGENT_ROOT");
    const int n = root != NULL && root[0] != '\0'
                      ? snprintf(out, room, "%s/nvram.db%s", root, suffix)
                      : snprintf(out, room, "/tmp/nvram.db%s", suffix);
    if (n < 0 || (size_t)n >= room) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return 0;
}

/* flock() locks belong to the open file, so each call opening its own descriptor also keeps
 * the threads of one process apart. */
static int lock_store(int operation) {
    char path[PATH_MAX];
    if (store_path(path, sizeof path, ".lock") != 0) return -1;
    const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    while (flock(fd, operation) != 0) {
        if (errno != EINTR) {
            close(fd);
            return -1;
        }
    }
    return fd;
}

static void unlock_store(int fd) { close(fd); /* closing the only descriptor releases the lock */ }

/* A missing store reads as an empty one. */
static int read_store(struct buffer* store) {
    char path[PATH_MAX];
    store->data = NULL;
    store->size = 0;
    if (store_path(path, sizeof path, "") != 0) return -1;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? 0 : -1;
    struct stat facts;
    int result = fstat(fd, &facts);
    if (result == 0 && facts.st_size > 0) {
        store->data = malloc((size_t)facts.st_size);
        result = store->data == NULL ? -1 : 0;
        while (result == 0 && store->size < (size_t)facts.st_size) {
            const ssize_t n =
                read(fd, store->data + store->size, (size_t)facts.st_size - store->size);
            if (n > 0)
                store->size += (size_t)n;
            else if (n == 0)
                break;
            else if (errno != EINTR)
                result = -1;
        }
    }
    close(fd);
    if (result != 0) free(store->data);
    return result;
}

/* The record of `name` in the store: its start and length (the "\0" not counted), or NULL. */
static const char* find_record(const struct buffer* store, const char* name, size_t* length) {
    const size_t name_length = strlen(name);
    /* An empty store has no buffer, and no offset may be added to a null pointer. */
    if (store->data == NULL) return NULL;
    const char* at = store->data;
    const char* end = store->data + store->size;
    while (at < end) {
        const char* stop = memchr(at, '\0', (size_t)(end - at));
        const size_t record_length = stop != NULL ? (size_t)(stop - at) : (size_t)(end - at);
        if (record_length > name_length && memcmp(at, name, name_length) == 0 &&
            at[name_length] == '=') {
            *length = record_length;
            return at;
        }
        at += record_length + 1;
    }
    return NULL;
}

char* nvram_get(const char* name) {
    if (name == NULL) return NULL;
    const int lock = lock_store(LOCK_SH);
    if (lock < 0) return NULL;
    struct buffer store;
    char* value = NULL;
    if (read_store(&store) == 0) {
        size_t length = 0;
        const char* record = find_record(&store, name, &length);
        const size_t skip = strlen(name) + 1;
        if (record != NULL) value = intern(record + skip, length - skip);
        free(store.data);
    }
    unlock_store(lock);
    return value;
}

static int write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        data += n;
        size -= (size_t)n;
    }
    return 0;
}

/* Writes every record of `store` but the one of `name`, then "name=value". */
static int write_records(int fd, const struct buffer* store, const char* name, const char* value) {
    size_t length = 0;
    const char* skip = find_record(store, name, &length);
    int result = 0;
    if (skip == NULL) {
        result = write_all(fd, store->data, store->size);
    } else {
        const char* after = skip + length + 1;
        const char* end = store->data + store->size;
        result = write_all(fd, store->data, (size_t)(skip - store->data));
        if (result == 0 && after < end) result = write_all(fd, after, (size_t)(end - after));
    }
    if (result == 0) result = write_all(fd, name, strlen(name));
    if (result == 0) result = write_all(fd, "=", 1);
    if (result == 0) result = write_all(fd, value, strlen(value) + 1);
    return result;
}

static int replace_store(const struct buffer* store, const char* name, const char* value) {
    char path[PATH_MAX];
    char temporary[PATH_MAX];
    if (store_path(path, sizeof path, "") != 0) return -1;
    if (store_path(temporary, sizeof temporary, ".new") != 0) return -1;
    const int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    int result = write_records(fd, store, name, value);
    if (result == 0) result = fsync(fd);
    if (close(fd) != 0) result = -1;
    if (result == 0) result = rename(temporary, path);
    if (result != 0) unlink(temporary);
    return result;
}

int nvram_set(const char* name, const char* value) {
    if (name == NULL || value == NULL || name[0] == '\0' || strchr(name, '=') != NULL) {
        errno = EINVAL;
        return -1;
    }
    const int lock = lock_store(LOCK_EX);
    if (lock < 0) return -1;
    struct buffer store;
    int result = read_store(&store);
    if (result == 0) {
        result = replace_store(&store, name, value);
        free(store.data);
    }
    unlock_store(lock);
    return result;
}

int nvram_commit(void) {
    char path[PATH_MAX];
    if (store_path(path, sizeof path, "") != 0) return -1;
    char* slash = strrchr(path, '/');
    if (slash == path)
        slash[1] = '\0';
    else
        *slash = '\0';
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int result = fsync(fd);
    if (close(fd) != 0) result = -1;
    return result;
}
