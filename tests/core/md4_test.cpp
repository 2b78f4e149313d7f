#include "core/md4.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string hex(const unsigned char (&digest)[16]) {
    std::string text;
    char pair[3];
    for (unsigned char byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

// Feeds `message` in pieces of the given sizes, cycling through them.
std::string digest_in_pieces(const std::string& message, const std::vector<unsigned long>& sizes) {
    MD4_CTX ctx;
    MD4_Init(&ctx);
    unsigned long offset = 0;
    for (std::size_t i = 0; offset < message.size() || i < sizes.size(); ++i) {
        const unsigned long piece =
            std::min<unsigned long>(sizes[i % sizes.size()], message.size() - offset);
        MD4_Update(&ctx, message.data() + offset, piece);
        offset += piece;
    }
    unsigned char digest[16];
    MD4_Final(digest, &ctx);
    return hex(digest);
}

struct Vector {
    std::string message;
    const char* digest;
};

// RFC 1320's suite, then lengths around the padding's second block ("a" repeated).
const Vector vectors[] = {
    {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
    {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
    {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
    {"message digest", "d9130a8164549fe818874806e1c7014b"},
    {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "043f8582f241db351ce627e153e7f0e4"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "e33b4ddc9c38f2199c3e7b164fcc0536"},
    {std::string(55, 'a'), "c889c81dd86c4d2e025778944ea02881"},
    {std::string(56, 'a'), "d5f9a9e9257077a5f08b0b92f348b0ad"},
    {std::string(63, 'a'), "7ea3da77432d44c323671097d1348fc8"},
    {std::string(64, 'a'), "52f5076fabd22680234a3fa9f9dc5732"},
    {std::string(65, 'a'), "330e377bf231f3cacfecc2c182fe7e5b"},
};

TEST(Md4, MatchesTheKnownDigestsHoweverTheMessageIsCut) {
    const std::vector<std::vector<unsigned long>> cuts = {{1000},  {1},        {63, 1},
                                                          {64, 0}, {7, 64, 3}, {0, 65}};
    for (const auto& v : vectors) {
        for (const auto& sizes : cuts) {
            EXPECT_EQ(digest_in_pieces(v.message, sizes), v.digest)
                << v.message.size() << " bytes, first piece " << sizes[0];
        }
    }
}

TEST(Md4, CountsBytesInItsOwnContextAndZeroesItWhenDone) {
    MD4_CTX ctx;
    std::memset(&ctx, 0xa5, sizeof ctx);
    MD4_Init(&ctx);
    EXPECT_EQ(ctx.a, 0x67452301u);
    MD4_Update(&ctx, "abcdefghij", 10);
    MD4_Update(&ctx, "klmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz", 68);
    EXPECT_EQ(ctx.lo, 78u);
    EXPECT_EQ(ctx.hi, 0u);
    EXPECT_EQ(std::memcmp(ctx.buffer, "mnopqrstuvwxyz", 14), 0);  // the 78 - 64 pending bytes

    unsigned char digest[16];
    MD4_Final(digest, &ctx);
    const std::vector<unsigned char> zeros(sizeof ctx, 0);
    EXPECT_EQ(std::memcmp(&ctx, zeros.data(), sizeof ctx), 0);
}

// Ours are C++ functions and hidden in the shared library; a host that links libcrypto beside
// it gets libcrypto's functions of the same names, whatever the order of the libraries.
TEST(Md4, IsNotExportedBesideLibcryptosFunctionsOfTheSameNames) {
    void* library = dlopen(QVAGENT_BINARY_DIR "/libqvagent.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name : {"MD4_Init", "MD4_Update", "MD4_Final"}) {
        void* found = dlsym(library, name);  // the library first, then what it links
        Dl_info from{};
        if (found != nullptr && dladdr(found, &from) != 0) {
            EXPECT_EQ(std::string(from.dli_fname).find("libqvagent"), std::string::npos) << name;
        }
    }
    for (const char* ours :
         {"_Z8MD4_InitP7MD4_CTX", "_Z10MD4_UpdateP7MD4_CTXPKvm", "_Z9MD4_FinalPhP7MD4_CTX"}) {
        EXPECT_EQ(dlsym(library, ours), nullptr) << ours;
    }
    dlclose(library);
}

}  // namespace
