#pragma once
// What the fuzz targets assert. A failed check prints what failed and aborts, which libFuzzer
// reports as a crash, keeping the input that caused it.

#include <cstddef>
#include <cstdint>
#include <string>

#define FUZZ_REQUIRE(condition) \
    ((condition) ? static_cast<void>(0) : fuzz::fail(#condition, __FILE__, __LINE__))

namespace fuzz {

[[noreturn]] void fail(const char* condition, const char* file, int line);

/// Aborts, showing `text`, unless it is one well-formed XML 1.0 document (valid UTF-8, only the
/// characters XML allows, every markup closed), and so is each document it carries in a CDATA
/// section. `what` names the document in the report.
void require_well_formed(const std::string& text, const char* what);

/// The fuzzer's bytes as a string.
inline std::string text_of(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
