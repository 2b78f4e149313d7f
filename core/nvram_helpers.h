#pragma once
// Every read and write of the router's nvram store goes through these functions.
//
// They keep no state, take no lock and write no log record; they may be called from any thread
// at once (the platform library serialises the store). A missing key is an ordinary result.

#include <string>

/// Missing key: false, `out` unchanged. Present (also empty): `out` = the value, true.
bool nvram_get_value(const std::string& key, std::string& out);

/// Stores the value and commits it at once: 0 when both succeeded, else the result of the first
/// that failed (the value is then not stored).
int nvram_set_value(const std::string& key, const std::string& value);

/// Missing key: false, `out` unchanged. Present: true, `out` = the number the value starts with
/// (blanks skipped, optional sign), 0 when it starts with none, clamped to the int range.
bool nvram_get_int_value(const std::string& key, int& out);

/// The number nvram_get_int_value reads, or `def` when the key is missing.
int nvram_get_int_value_def(const std::string& key, int def);

/// True exactly for "True", "true", "TRUE", "Yes", "yes", "YES" and "1".
bool nvram_get_bool_value(const std::string& key);
