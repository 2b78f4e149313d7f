#include "folder_swapper.h"

#include <fcntl.h>
#include <stdio.h>

#include <boost/filesystem.hpp>
#include <random>

namespace fs = boost::filesystem;

FolderSwapper::FolderSwapper(const std::string& folder, const std::string& target,
                             const std::string& link)
    : folder_(folder), link_(link) {
    fs::create_symlink(target, link_);
    racer_ = std::thread([this] {
        std::minstd_rand engine(std::random_device{}());
        std::uniform_int_distribution<int> hold_us(0, 2000);
        while (!stop_) {
            if (::renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE) !=
                0) {
                failed_ = true;
                return;
            }
            // Each state lasts a moment of its own length, so that the swaps fall at every point
            // of the operation's course, not only between two of its system calls.
            std::this_thread::sleep_for(std::chrono::microseconds(hold_us(engine)));
        }
    });
}

bool FolderSwapper::stop() {
    if (racer_.joinable()) {
        stop_ = true;
        racer_.join();
        if (fs::is_symlink(folder_) &&
            ::renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE) != 0)
            failed_ = true;
        fs::remove(link_);
    }
    return !failed_;
}
