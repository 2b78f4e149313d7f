/*
 * Joins the three texts without a separator, hashes them and spells out the digest byte by byte.
 */
#include "tests/support/session_hash.h"

#include <openssl/evp.h>

#include <cstdio>

std::string sign(const std::string& token, const std::string& extra, const std::string& ts_hex) {
    const std::string text = token + extra + ts_hex;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        // Two digits are forced, so byte 10 gives 0a and a 16-byte digest gives 32 characters.
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(digest[i]));
        hex += pair;
    }
    return hex;
}
