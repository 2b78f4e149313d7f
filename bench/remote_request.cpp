#include "remote_request.h"

#include <cstdint>

namespace bench {

std::string base64(const std::string& bytes) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t left = bytes.size() - at;
        uint32_t group = static_cast<unsigned char>(bytes[at]) << 16;
        if (left > 1) group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
        if (left > 2) group |= static_cast<unsigned char>(bytes[at + 2]);
        for (std::size_t digit = 0; digit < 4; ++digit) {
            text += digit <= left ? alphabet[(group >> (18 - 6 * digit)) & 63] : '=';
        }
    }
    return text;
}

std::string remote_pvl_request(const std::string& guid, const std::string& document,
                               const std::string& auth_info, const std::string& callback_url) {
    return "pvl:" + guid + ":0:" + base64(document) + ":" + base64(auth_info) + ":" +
           base64(callback_url);
}

}  // namespace bench
