#pragma once
// The proof of a local request, as the session's client computes it.

#include <string>

/// The request hash: lower-case hex MD5 of token, extra and timestamp text, joined.
std::string sign(const std::string& token, const std::string& extra, const std::string& ts_hex);
