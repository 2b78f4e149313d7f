#pragma once
// A scratch router for the file operations, named by what the tests need of it: two shares on
// the first volume, a folder outside every share, and a share on another file system.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <string>

#include "tests/support/file_contents.h"
#include "tests/support/other_file_system.h"
#include "tests/support/scratch_router.h"

class SharedFolders : public testing::Test {
  protected:
    void SetUp() override {
        boost::filesystem::create_directories(outside);
        // The share "public" of the second volume is moved behind a link onto another file
        // system, which makes it a share between whose folder and music's a rename cannot go.
        if (other.is_apart_from(router.root())) {
            const std::string public_share = router.volume(1) + "/public";
            boost::filesystem::remove(public_share);
            boost::filesystem::create_symlink(other.path(), public_share);
            other_volume = public_share;
        }
    }

    /// From here on, every share listing leaves a line in a file that `share_listings` counts.
    void count_share_listings() { router.count_runs_of("nasctl_shares"); }
    std::size_t share_listings() const { return router.runs_of("nasctl_shares"); }

    /// False when there is no second file system here to move between.
    bool has_other_volume() const { return !other_volume.empty(); }

    ScratchRouter router;
    OtherFileSystemFolder other;
    const std::string volume = router.volume(0);
    const std::string music = volume + "/music";
    const std::string photos = volume + "/photos";
    const std::string outside = router.path("outside");
    std::string other_volume;
};
