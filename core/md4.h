#pragma once
// The MD4 message digest (RFC 1320), incremental, over a caller-owned context.
//
// libcrypto exports C functions of the same names with another context layout. These are ours:
// C++ functions (so their linker names differ) that the library keeps to itself (hidden, bound
// inside it at link time), so they neither replace a host's libcrypto functions nor are replaced
// by them. A file includes this header or libcrypto's md4.h, never both.
//
// The functions keep no state: separate contexts may be used from different threads at once.
// The digest is the same on every processor, whatever its byte order.

#include <cstdint>

struct MD4_CTX {
    std::uint32_t lo;  // bytes absorbed, modulo 2^29
    std::uint32_t hi;  // bytes absorbed, divided by 2^29
    std::uint32_t a, b, c, d;
    unsigned char buffer[64];  // the pending partial block; lo % 64 bytes of it are valid
    std::uint32_t block[16];   // the block being compressed, as little-endian words
};

/// Starts a digest. `buffer` and `block` are left as they are.
void MD4_Init(MD4_CTX* ctx);

/// Absorbs `size` bytes at `data`; any number of calls, `size` 0 included.
void MD4_Update(MD4_CTX* ctx, const void* data, unsigned long size);

/// Writes the 16-byte digest to `digest` and zeroes the whole context; MD4_Init it again to
/// reuse it.
void MD4_Final(unsigned char* digest, MD4_CTX* ctx);
