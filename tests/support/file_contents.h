#pragma once
// Whole-file contents for tests that check what landed on the disk, byte for byte.

#include <cstddef>
#include <string>

/// `size` bytes of every value, different for each `seed`.
std::string random_bytes(std::size_t size, unsigned seed = 1);
/// Creates or truncates the file at `path` and writes `content`; throws when it cannot.
void write_file(const std::string& path, const std::string& content);
/// The whole content of the file at `path`; throws when it cannot be read.
std::string read_file(const std::string& path);
