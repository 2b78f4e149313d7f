#pragma once
// A token folder of a test's own (QVAGENT_ROOT is a scratch folder), with ways to plant sessions
// by hand and to sign requests as a client does. Sessions planted here have prefixes that hold
// the process id, so parallel tests never meet in the system's shared memory; every session left
// at the end is removed with its segment.

#include <gtest/gtest.h>

#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"
#include "tests/support/session_hash.h"

class TokenSessions : public ::testing::Test {
  protected:
    TokenSessions();
    ~TokenSessions() override;

    boost::filesystem::path folder() const;
    /// The names of the folder's entries, sorted.
    std::vector<std::string> entries() const;
    /// Writes the token file "prefix_created_last" and, when `with_segment`, its segment with an
    /// empty list. The prefix is unique to this test. Returns the file's path.
    boost::filesystem::path plant(std::uint64_t created, const std::string& token,
                                  const std::string& user, bool with_segment = true,
                                  const std::string& last = "0");
    /// Whether the segment "prefix_created" of a token file's name exists.
    static bool segment_exists(const boost::filesystem::path& token_file);

    ScratchRoot root;

  private:
    std::vector<std::string> planted_segments;
};
