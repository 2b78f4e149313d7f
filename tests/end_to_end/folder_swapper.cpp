#include "folder_swapper.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cerrno>
#include <random>

namespace fs = boost::filesystem;

FolderSwapper::FolderSwapper(std::string folder, std::string target, swap_mode mode,
                             std::string link)
    : folder_(std::move(folder)), target_(std::move(target)), link_(std::move(link)), mode_(mode) {
    if (mode_ == swap_mode::exchange) {
        fs::create_symlink(target_, link_);
        racer_ = std::thread([this] { exchange_until_stopped(); });
    } else {
        racer_ = std::thread([this] { rename_and_link_until_stopped(); });
    }
}

void FolderSwapper::exchange_until_stopped() {
    std::minstd_rand engine(std::random_device{}());
    std::uniform_int_distribution<int> hold_us(0, 2000);
    bool linked = false;
    while (!stop_) {
        if (::renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE) != 0) {
            failed_ = true;
            return;
        }
        linked = !linked;
        swaps_ += linked;
        // Each state lasts a moment of its own length, so that the swaps fall at every point of
        // the operation's course, not only between two of its system calls.
        std::this_thread::sleep_for(std::chrono::microseconds(hold_us(engine)));
    }
}

void FolderSwapper::rename_and_link_until_stopped() {
    const std::string away = folder_ + ".away";
    while (!stop_) {
        if (::rename(folder_.c_str(), away.c_str()) != 0) {
            failed_ = true;
            return;
        }
        const bool linked = ::symlink(target_.c_str(), folder_.c_str()) == 0;
        swaps_ += linked;
        const bool cleared_or_linked = linked || (errno == EEXIST && clearing());
        if (!cleared_or_linked || (linked && ::unlink(folder_.c_str()) != 0) || !put_back(away)) {
            failed_ = true;
            if (fs::is_symlink(folder_)) ::unlink(folder_.c_str());
            ::rename(away.c_str(), folder_.c_str());  // the folder back, where it can be
            return;
        }
    }
}

// Renames the folder back from `away`, first clearing what the host made under its name when the
// mode allows it. The host may go on making entries there while they are removed, so a clearing
// that fails is tried again, a bounded number of times.
bool FolderSwapper::put_back(const std::string& away) {
    for (int clearings = 0; ::rename(away.c_str(), folder_.c_str()) != 0; ++clearings) {
        if (!clearing() || clearings == 1000 ||
            (errno != EEXIST && errno != ENOTEMPTY && errno != ENOTDIR)) {
            return false;
        }
        boost::system::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    return true;
}

bool FolderSwapper::stop() {
    if (racer_.joinable()) {
        stop_ = true;
        racer_.join();
        if (mode_ == swap_mode::exchange) {
            if (fs::is_symlink(folder_) && ::renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD,
                                                       link_.c_str(), RENAME_EXCHANGE) != 0)
                failed_ = true;
            fs::remove(link_);
        }
    }
    return !failed_ && swaps_ > 0;
}
