// The log file's own output, fed records directly, with a collector that plays the local attacker
// who waits for a rotation to put a link under the file's free name.

#include "core/log_file_backend.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <fstream>
#include <string>

#include "tests/core/host_process.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = boost::filesystem;

// Takes the rotated file away to "NAME.1" and at once links the free name to `victim`.
class planting_collector : public boost::log::sinks::file::collector {
  public:
    explicit planting_collector(std::string victim) : victim_(std::move(victim)) {}
    void store_file(const fs::path& rotated) override {
        fs::rename(rotated, rotated.string() + ".1");
        fs::create_symlink(victim_, rotated);
    }
    std::uintmax_t scan_for_files(boost::log::sinks::file::scan_method, const fs::path&,
                                  unsigned int*) override {
        return 0;
    }

  private:
    std::string victim_;
};

TEST(LogFileBackend, WritesNothingThroughALinkPlantedWhileTheFileWasRotated) {
    const ScratchFolder folder;
    const std::string victim = folder / "victim";
    const std::string log = folder / "log";
    std::ofstream(victim) << "precious";
    log_file_backend backend(log, 64, boost::make_shared<planting_collector>(victim));
    const boost::log::record_view record;

    backend.consume(record, std::string(40, 'a'));
    // The next record rotates the file; the name then holds the planted link.
    EXPECT_THROW(backend.consume(record, std::string(40, 'b')), std::runtime_error);
    EXPECT_THROW(backend.consume(record, "c"), std::runtime_error);
    EXPECT_EQ(read_file(victim), "precious");
    EXPECT_EQ(read_file(log + ".1"), std::string(40, 'a') + "\n");

    // Once the link is gone the records go on in a file of the logger's own.
    fs::remove(log);
    backend.consume(record, "d");
    EXPECT_EQ(read_file(log), "d\n");
}

}  // namespace
