#pragma once
// Reading a JSON text as a strict reader does (RFC 8259, UTF-8 only, no extensions), for the
// documents that the device serves to the local network.

#include <gtest/gtest.h>

#include <string>

/// Success when `text` is one JSON text in well-formed UTF-8; otherwise where and why it is not.
testing::AssertionResult is_well_formed_json(const std::string& text);

/// The decoded string value of the first member named `key`, at any depth, in text order; "" when
/// there is none or `text` is not well-formed.
std::string json_string_value(const std::string& text, const std::string& key);
