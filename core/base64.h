#pragma once
// base64 with the standard alphabet and "=" padding.
// Pure functions: no state, safe from any thread, nothing thrown but std::bad_alloc.

#include <string>

/// Any bytes, zero included; the result has no line breaks.
std::string base64_encode(const std::string& input);

/// Never fails: decoding stops at the first "=" or at the first character outside the alphabet,
/// and an unfinished last group of n characters gives n - 1 bytes.
std::string base64_decode(const std::string& input);
