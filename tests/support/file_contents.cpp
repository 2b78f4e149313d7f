/*
 * Makes repeatable test data, writes and reads whole files in binary mode, and flattens a folder
 * tree into a map that two snapshots can be compared by.
 */
#include "tests/support/file_contents.h"

#include <boost/filesystem.hpp>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

std::string random_bytes(std::size_t size, unsigned seed) {
    // The standard fixes this generator's sequence, so a seed gives the same bytes on each run;
    // the cast keeps the low eight bits of each number.
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator());
    return bytes;
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // Buffered output may fail only when it reaches the disk, and the destructor would swallow
    // that error.
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> tree_contents(const std::string& root) {
    namespace fs = boost::filesystem;
    std::map<std::string, std::string> tree;
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        const fs::path& path = it->path();
        // Cuts root and one separator: with root /t/a, /t/a/b/c becomes b/c. Root must therefore
        // come without a trailing slash.
        const std::string name = path.string().substr(root.size() + 1);
        const fs::file_status status = fs::symlink_status(path);
        if (fs::is_symlink(status)) {
            tree[name] = "link to " + fs::read_symlink(path).string();
        } else if (fs::is_directory(status)) {
            tree[name] = "folder";
        } else {
            tree[name] = "file: " + read_file(path.string());
        }
    }
    return tree;
}
