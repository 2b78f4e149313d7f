#pragma once
// Data that the workloads lay out and check. Throw std::runtime_error on any failure.

#include <cstdint>
#include <functional>
#include <string>

namespace bench {

constexpr int64_t gibibyte = int64_t{1} << 30;

/// Writes `bytes` bytes of a fixed pseudo-random pattern to `fd`, 2 MiB at a time.
void write_pattern(int fd, int64_t bytes);

/// Makes the new file `path` and has `fill` write its content to the descriptor it gets.
void make_file(const std::string& path, const std::function<void(int)>& fill);

/// Makes the file `path` holding `bytes` bytes of the pattern.
void make_pattern_file(const std::string& path, int64_t bytes);

/// Whether the file at `path` is `size` bytes long and holds `bytes` bytes of the pattern after
/// its first `skip` bytes.
bool holds_pattern(const std::string& path, int64_t size, int64_t bytes, int64_t skip);

/// Makes `count` empty files in the new folder `folder`.
void make_empty_files(const std::string& folder, int count);

void write_text_file(const std::string& path, const std::string& text);
std::string read_text_file(const std::string& path);

/// The size of the file at `path`; -1 when there is none.
int64_t file_size(const std::string& path);

/// How often `word` occurs in `text`.
int64_t occurrences(const std::string& text, const std::string& word);

/// Removes what is at `path`, a folder with its content; nothing when there is nothing.
void remove_entry(const std::string& path);

}  // namespace bench
