#include "scratch_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "program_run.h"

namespace bench {
namespace {

constexpr std::size_t pattern_size = std::size_t{2} << 20;

const std::vector<char>& pattern() {
    static const std::vector<char> bytes = [] {
        std::vector<char> made(pattern_size);
        uint32_t state = 2463534242u;  // xorshift: cheap bytes that do not repeat within the block
        for (auto& byte : made) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = static_cast<char>(state);
        }
        return made;
    }();
    return bytes;
}

}  // namespace

void write_pattern(int fd, int64_t bytes) {
    const std::vector<char>& block = pattern();
    while (bytes > 0) {
        const auto size = static_cast<std::size_t>(std::min<int64_t>(bytes, pattern_size));
        write_all(fd, block.data(), size);
        bytes -= static_cast<int64_t>(size);
    }
}

void make_file(const std::string& path, const std::function<void(int)>& fill) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot make " + path);
    try {
        fill(fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) throw std::runtime_error("cannot write " + path);
}

void make_pattern_file(const std::string& path, int64_t bytes) {
    make_file(path, [bytes](int fd) { write_pattern(fd, bytes); });
}

bool holds_pattern(const std::string& path, int64_t size, int64_t bytes, int64_t skip) {
    if (file_size(path) != size) return false;
    std::ifstream in(path, std::ios::binary);
    in.seekg(skip);
    const std::vector<char>& block = pattern();
    std::vector<char> read(pattern_size);
    for (int64_t left = bytes; left > 0;) {
        const auto piece = static_cast<std::size_t>(std::min<int64_t>(left, pattern_size));
        if (!in.read(read.data(), static_cast<std::streamsize>(piece)) ||
            !std::equal(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(piece),
                        block.begin()))
            return false;
        left -= static_cast<int64_t>(piece);
    }
    return true;
}

void make_empty_files(const std::string& folder, int count) {
    std::filesystem::create_directory(folder);
    char name[32];
    for (int number = 0; number < count; ++number) {
        std::snprintf(name, sizeof name, "/entry_%06d.txt", number);
        const int fd =
            ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::close(fd) != 0) throw std::runtime_error("cannot make files in " + folder);
    }
}

void write_text_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_text_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) throw std::runtime_error("cannot read " + path);
    return text.str();
}

int64_t file_size(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? static_cast<int64_t>(status.st_size) : -1;
}

int64_t occurrences(const std::string& text, const std::string& word) {
    int64_t count = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++count;
    return count;
}

void remove_entry(const std::string& path) { std::filesystem::remove_all(path); }

}  // namespace bench
