#pragma once
// Whole-file contents for tests that check what landed on the disk, byte for byte.

#include <cstddef>
#include <map>
#include <string>

/// `size` bytes of every value, different for each `seed`.
std::string random_bytes(std::size_t size, unsigned seed = 1);
/// Creates or truncates the file at `path` and writes `content`; throws when it cannot.
void write_file(const std::string& path, const std::string& content);
/// The whole content of the file at `path`; throws when it cannot be read.
std::string read_file(const std::string& path);

/// Everything below the folder `root`, by path relative to it: "folder" for a folder, "link to "
/// and the target for a symbolic link (not followed), "file: " and the content for a file.
std::map<std::string, std::string> tree_contents(const std::string& root);
