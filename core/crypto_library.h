#pragma once
// The process's crypto library, which the HTTP client and the session checks use.

/// Initialises the crypto library for the rest of the process and keeps it from freeing its
/// state at exit: a worker thread may still end while the process runs its exit handlers, and a
/// thread's end reaches into that state. Call it before any other use of the library, the HTTP
/// client's initialisation included; a host that used the library first keeps its own choice.
/// Thread-safe; only the first call does anything.
void init_crypto_library();
