#pragma once
// base64 with the standard alphabet and "=" padding.
// Pure functions: no state, safe from any thread, nothing thrown but std::bad_alloc.

#include <cstddef>
#include <string>
#include <string_view>

/// Any bytes, zero included; the result has no line breaks.
std::string base64_encode(const std::string& input);

/// Never fails: decoding stops at the first "=" or at the first character outside the alphabet,
/// and an unfinished last group of n characters gives n - 1 bytes.
std::string base64_decode(std::string_view input);

/// The length of what `base64_decode(input)` gives, told without decoding; linear in the part
/// of `input` that is decoded.
std::size_t base64_decoded_length(std::string_view input);
