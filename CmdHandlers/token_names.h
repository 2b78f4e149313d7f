#pragma once
// The text forms of a session: timestamps in hexadecimal and the three components of a token
// file's name ("prefix_created_last"). Pure functions but for the clock; safe on any thread.

#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <string>

/// The hexadecimal number at the start of `text`, read as an input stream reads it (leading white
/// space skipped, digits of either case); 0 when there is none, the largest value on overflow.
std::uint64_t hex2timestamp(const std::string& text);

/// Lower-case hexadecimal without leading zeros; "0" for 0.
std::string timestamp2hex(std::uint64_t value);

/// The last component of the file name, read by hex2timestamp; 0 when the name has no "_".
std::uint64_t get_last_timestamp(const boost::filesystem::path& path);

/// The second component of the file name as a decimal number; 0 with fewer than two "_".
std::uint64_t get_creating_timestamp(const boost::filesystem::path& path);

/// The text of the file name before its first "_" (all of it without one).
std::string get_name_prefix(const boost::filesystem::path& path);

/// The name of the segment of the session whose token file is `path`: "prefix_created", with
/// the creation time as get_creating_timestamp reads it.
std::string session_segment_name(const boost::filesystem::path& path);

/// Device time: whole seconds since 1970-01-01 00:00:00 UTC.
std::uint64_t get_local_timestamp();
