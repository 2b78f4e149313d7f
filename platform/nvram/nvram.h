#ifndef QVAGENT_PLATFORM_NVRAM_H
#define QVAGENT_PLATFORM_NVRAM_H
/* A stand-in for the router's nvram library: the same three functions, values kept in a file.
 *
 * The store is "$QVAGENT_ROOT/nvram.db", or "/tmp/nvram.db" when QVAGENT_ROOT is unset. Safe
 * across threads and processes: readers and writers take a lock on a companion ".lock" file, and
 * a write replaces the whole store by renaming a synced temporary file over it, so a reader never
 * sees half a store. */

#ifdef __cplusplus
extern "C" {
#endif

/* The value of `name`, or NULL when it is missing or the store cannot be read. The text stays
 * valid and unchanged for the life of the process, as the router's library promises. */
char* nvram_get(const char* name);

/* Stores `value` under `name` at once. 0 on success; -1 when `name` is empty or holds "=",
 * or the store cannot be written (errno tells why). */
int nvram_set(const char* name, const char* value);

/* Makes the last writes durable (syncs the store's folder). 0 on success, -1 on failure. */
int nvram_commit(void);

#ifdef __cplusplus
}
#endif

#endif
