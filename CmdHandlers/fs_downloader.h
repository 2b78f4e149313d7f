#pragma once
// The streaming writer of one multipart upload into the device's shares.
//
// Not polymorphic and not copyable. A Transaction may own one (Transaction::set_downloader) and
// deletes it with itself; the destructor writes no record and throws nothing.

#include <cstdint>
#include <string>

class fs_downloader {
  public:
    fs_downloader(const std::string& content_type, uint32_t buffer_size);
    ~fs_downloader();

    fs_downloader(const fs_downloader&) = delete;
    fs_downloader& operator=(const fs_downloader&) = delete;
};
