// Sizes above 4 GiB, which a 32-bit router only gets right when every size and offset is 64-bit.
// The file is sparse, so it takes no room on the disk.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/unique_fd.h"
#include "device/files/directory_listing.h"
#include "device/files/file_operations.h"
#include "device/files/free_names.h"
#include "tests/support/scratch_router.h"

namespace {

constexpr std::uint64_t five_gibibytes = 5ull << 30;

void make_sparse_file(const std::string& path, std::uint64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ASSERT_EQ(::close(fd), 0);
}

std::uint64_t listed_size(const std::string& folder, const std::string& name) {
    std::vector<HVS::File> records;
    EXPECT_TRUE(HVS::get_file_list(folder, records));
    for (const HVS::File& record : records) {
        if (record.name == name) return record.size;
    }
    ADD_FAILURE() << name << " is not listed in " << folder;
    return 0;
}

using LargeFile = ScratchRouterTest;

TEST_F(LargeFile, KeepsItsSizeAboveFourGibibytesThroughListingAndRename) {
    static_assert(sizeof(off_t) == 8, "file offsets must be 64-bit");
    const std::string music = router.volume(0) + "/music";
    make_sparse_file(music + "/film.mkv", five_gibibytes);

    EXPECT_EQ(listed_size(music, "film.mkv"), five_gibibytes);
    const HVS::unique_fd folder(::open(music.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_EQ(HVS::free_path_in(folder.get(), music + "/film.mkv", false).string(),
              music + "/film (1).mkv");

    ASSERT_TRUE(HVS::rename_file(music + "/film.mkv", "holiday.mkv"));
    EXPECT_EQ(listed_size(music, "holiday.mkv"), five_gibibytes);
}

}  // namespace
