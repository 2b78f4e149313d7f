/*
 * Makes a uniquely named folder in shared memory, leaves the path empty when that fails, and
 * compares device numbers to tell file systems apart.
 */
#include "tests/support/other_file_system.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <boost/filesystem.hpp>
#include <vector>

OtherFileSystemFolder::OtherFileSystemFolder() {
    std::string pattern = "/dev/shm/qvagent-test-XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr) root = buffer.data();
}

OtherFileSystemFolder::~OtherFileSystemFolder() {
    if (root.empty()) return;
    // The overload with an error code keeps the destructor from throwing.
    boost::system::error_code ignored;
    boost::filesystem::remove_all(root, ignored);
}

bool OtherFileSystemFolder::is_apart_from(const std::string& elsewhere) const {
    struct stat here, there;
    return !root.empty() && ::stat(root.c_str(), &here) == 0 &&
           ::stat(elsewhere.c_str(), &there) == 0 && here.st_dev != there.st_dev;
}
