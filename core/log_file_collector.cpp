#include "core/log_file_collector.h"

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <cstdio>

namespace fs = boost::filesystem;
namespace file = boost::log::sinks::file;

namespace {

class numbering_collector : public file::collector {
  public:
    numbering_collector(boost::shared_ptr<file::collector> stored, fs::path folder)
        : stored_(std::move(stored)), folder_(std::move(folder)) {}

    void store_file(const fs::path& rotated) override {
        const fs::path numbered = free_numbered_name(rotated);
        fs::rename(rotated, numbered);
        stored_->store_file(numbered);
    }

    // Only the numbered files are collected ones; the file being written is never among them.
    std::uintmax_t scan_for_files(file::scan_method method, const fs::path& pattern,
                                  unsigned int* counter) override {
        if (method != file::scan_matching) return stored_->scan_for_files(method, pattern, counter);
        fs::path numbered = folder_ / pattern.filename();
        numbered += ".%5N";
        return stored_->scan_for_files(method, numbered, &next_number_);
    }

  private:
    fs::path free_numbered_name(const fs::path& rotated) {
        for (;; ++next_number_) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, ".%05u", next_number_);
            fs::path beside = rotated;
            beside += suffix;
            if (!fs::exists(beside) && !fs::exists(folder_ / beside.filename())) {
                ++next_number_;
                return beside;
            }
        }
    }

    boost::shared_ptr<file::collector> stored_;
    fs::path folder_;
    unsigned int next_number_ = 0;
};

}  // namespace

boost::shared_ptr<file::collector> numbering_file_collector(const std::string& folder,
                                                            std::uintmax_t max_size,
                                                            std::uintmax_t min_free_space) {
    auto stored = file::make_collector(boost::log::keywords::target = folder,
                                       boost::log::keywords::max_size = max_size,
                                       boost::log::keywords::min_free_space = min_free_space);
    return boost::make_shared<numbering_collector>(std::move(stored), fs::absolute(folder));
}
