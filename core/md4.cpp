#include "core/md4.h"

#include <cstring>

namespace {

constexpr std::uint32_t mod_2_29 = 0x1fffffff;

std::uint32_t f(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return z ^ (x & (y ^ z)); }
std::uint32_t g(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return (x & y) | (x & z) | (y & z);
}
std::uint32_t h(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }

std::uint32_t rotate_left(std::uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

std::uint32_t read_le32(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

void write_le32(unsigned char* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

using round_function = std::uint32_t (*)(std::uint32_t, std::uint32_t, std::uint32_t);

// One round of RFC 1320: sixteen steps, each over word `order[i]` with rotation `shifts[i % 4]`.
void md4_round(std::uint32_t state[4], const std::uint32_t* x, round_function fn,
               std::uint32_t constant, const int order[16], const int shifts[4]) {
    for (int i = 0; i < 16; ++i) {
        std::uint32_t& a = state[(16 - i) % 4];
        const std::uint32_t b = state[(17 - i) % 4], c = state[(18 - i) % 4],
                            d = state[(19 - i) % 4];
        a = rotate_left(a + fn(b, c, d) + x[order[i]] + constant, shifts[i % 4]);
    }
}

const int round1_order[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const int round2_order[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
const int round3_order[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
const int round1_shifts[4] = {3, 7, 11, 19};
const int round2_shifts[4] = {3, 5, 9, 13};
const int round3_shifts[4] = {3, 9, 11, 15};

// Compresses `size` bytes (a positive multiple of 64); returns the position past them.
const unsigned char* MD4_ProcessBlocks(MD4_CTX* ctx, const unsigned char* data,
                                       unsigned long size) {
    for (; size >= 64; size -= 64, data += 64) {
        for (int i = 0; i < 16; ++i) ctx->block[i] = read_le32(data + 4 * i);
        std::uint32_t state[4] = {ctx->a, ctx->b, ctx->c, ctx->d};
        md4_round(state, ctx->block, f, 0, round1_order, round1_shifts);
        md4_round(state, ctx->block, g, 0x5a827999, round2_order, round2_shifts);
        md4_round(state, ctx->block, h, 0x6ed9eba1, round3_order, round3_shifts);
        ctx->a += state[0];
        ctx->b += state[1];
        ctx->c += state[2];
        ctx->d += state[3];
    }
    return data;
}

}  // namespace

void MD4_Init(MD4_CTX* ctx) {
    ctx->a = 0x67452301;
    ctx->b = 0xefcdab89;
    ctx->c = 0x98badcfe;
    ctx->d = 0x10325476;
    ctx->lo = 0;
    ctx->hi = 0;
}

void MD4_Update(MD4_CTX* ctx, const void* data, unsigned long size) {
    auto bytes = static_cast<const unsigned char*>(data);
    const std::uint32_t old_lo = ctx->lo;
    ctx->lo = (old_lo + size) & mod_2_29;
    if (ctx->lo < old_lo) ++ctx->hi;
    ctx->hi += static_cast<std::uint32_t>(size >> 29);

    const unsigned long pending = old_lo & 0x3f;
    if (pending != 0) {
        const unsigned long room = 64 - pending;
        if (size < room) {
            std::memcpy(ctx->buffer + pending, bytes, size);
            return;
        }
        std::memcpy(ctx->buffer + pending, bytes, room);
        MD4_ProcessBlocks(ctx, ctx->buffer, 64);
        bytes += room;
        size -= room;
    }
    if (size >= 64) bytes = MD4_ProcessBlocks(ctx, bytes, size & ~0x3fUL);
    std::memcpy(ctx->buffer, bytes, size & 0x3f);
}

void MD4_Final(unsigned char* digest, MD4_CTX* ctx) {
    unsigned long used = ctx->lo & 0x3f;
    ctx->buffer[used++] = 0x80;
    if (used > 56) {
        std::memset(ctx->buffer + used, 0, 64 - used);
        MD4_ProcessBlocks(ctx, ctx->buffer, 64);
        used = 0;
    }
    std::memset(ctx->buffer + used, 0, 56 - used);
    ctx->lo <<= 3;
    write_le32(ctx->buffer + 56, ctx->lo);
    write_le32(ctx->buffer + 60, ctx->hi);
    MD4_ProcessBlocks(ctx, ctx->buffer, 64);

    const std::uint32_t words[4] = {ctx->a, ctx->b, ctx->c, ctx->d};
    for (int i = 0; i < 4; ++i) write_le32(digest + 4 * i, words[i]);
    std::memset(ctx, 0, sizeof *ctx);
}
