// The NT hash of a password, as the user tool stores it.

#include <cstdio>

#include "core/md4.h"
#include "device/users/users.h"

namespace HVS::users {

std::string make_md4_password(const std::string& password) {
    // The tool takes the hash of the UTF-16LE form; widening each byte gives it for ASCII and
    // Latin-1, and no decoding is attempted.
    std::string widened;
    widened.reserve(password.size() * 2);
    for (const char byte : password) {
        widened.push_back(byte);
        widened.push_back('\0');
    }
    MD4_CTX context;
    MD4_Init(&context);
    MD4_Update(&context, widened.data(), widened.size());
    unsigned char digest[16];
    MD4_Final(digest, &context);

    static const char digits[] = "0123456789ABCDEF";
    std::string hash;
    for (const unsigned char byte : digest) {
        hash.push_back(digits[byte >> 4]);
        hash.push_back(digits[byte & 0x0F]);
    }
    return hash;
}

}  // namespace HVS::users
