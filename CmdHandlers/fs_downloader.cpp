#include "CmdHandlers/fs_downloader.h"

fs_downloader::fs_downloader(const std::string& /*content_type*/, uint32_t /*buffer_size*/) {}

fs_downloader::~fs_downloader() = default;
