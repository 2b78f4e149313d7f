/*
 * Makes a uniquely named folder in one constructor and deletes its tree in the destructor; the
 * other class points QVAGENT_ROOT at such a folder.
 */
#include "tests/support/scratch_folder.h"

#include <stdlib.h>

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <stdexcept>
#include <vector>

ScratchFolder::ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qvagent-test-XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable, null-terminated
    // copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root = buffer.data();
}

ScratchFolder::~ScratchFolder() {
    boost::system::error_code ignored;
    boost::filesystem::remove_all(root, ignored);
}

ScratchRoot::ScratchRoot() {
    // An unset variable is remembered apart from an empty one, so the destructor can unset it
    // again.
    if (const char* old = std::getenv("QVAGENT_ROOT")) {
        had_root = true;
        old_root = old;
    }
    setenv("QVAGENT_ROOT", folder.path().c_str(), 1);
}

ScratchRoot::~ScratchRoot() {
    if (had_root) {
        setenv("QVAGENT_ROOT", old_root.c_str(), 1);
    } else {
        unsetenv("QVAGENT_ROOT");
    }
}
