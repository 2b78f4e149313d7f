// base64: any bytes come back whole from their encoding, and any text decodes without fault.

#include "core/base64.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = fuzz::text_of(data, size);

    const std::string encoded = base64_encode(bytes);
    FUZZ_REQUIRE(encoded.size() == (size + 2) / 3 * 4);
    FUZZ_REQUIRE(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                           "0123456789+/=") == std::string::npos);
    FUZZ_REQUIRE(base64_decode(encoded) == bytes);

    // Decoding stops at the first byte outside the alphabet; what it gave survives a round trip.
    const std::string decoded = base64_decode(bytes);
    FUZZ_REQUIRE(decoded.size() <= size * 3 / 4);
    FUZZ_REQUIRE(base64_decode(base64_encode(decoded)) == decoded);
    return 0;
}
