#include "core/crypto_library.h"

#include <openssl/crypto.h>

#include <mutex>

void init_crypto_library() {
    static std::once_flag done;
    std::call_once(done, [] {
#if OPENSSL_VERSION_NUMBER >= 0x10101000L
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
#endif
        // Older releases register no clean-up of their own.
    });
}
