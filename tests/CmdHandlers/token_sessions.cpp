/*
 * Lays out token files and their shared memory segments by hand, and lists and removes them, for
 * tests of the token store. A file's name has the fields prefix, creation time and last timestamp,
 * and the segment is named by the first two, so a path leads to its segment even after the file is
 * gone. Shared memory outlives the process and the scratch folder, so the names of planted
 * segments are gathered and cleared in the destructor.
 */
#include "tests/CmdHandlers/token_sessions.h"

#include <qvagent/Token.h>
#include <unistd.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>

#include "CmdHandlers/timestamp_list.h"
#include "CmdHandlers/token_names.h"

namespace bip = boost::interprocess;

TokenSessions::TokenSessions() { boost::filesystem::create_directories(root / "tmp"); }

TokenSessions::~TokenSessions() {
    boost::system::error_code ignored;
    for (boost::filesystem::directory_iterator it(folder(), ignored), end; it != end;
         it.increment(ignored)) {
        // Sessions made by CreateToken are known here by their files alone, so their segment names
        // are read while the folder still exists. Planted ones may be listed twice; removing a
        // missing segment merely returns false.
        planted_segments.push_back(get_name_prefix(it->path()) + "_" +
                                   std::to_string(get_creating_timestamp(it->path())));
    }
    for (const auto& name : planted_segments) bip::shared_memory_object::remove(name.c_str());
}

boost::filesystem::path TokenSessions::folder() const {
    return root / "tmp/quorvane_porvik_tokens";
}

std::vector<std::string> TokenSessions::entries() const {
    std::vector<std::string> names;
    boost::system::error_code ignored;
    for (boost::filesystem::directory_iterator it(folder(), ignored), end; it != end;
         it.increment(ignored)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

boost::filesystem::path TokenSessions::plant(std::uint64_t created, const std::string& token,
                                             const std::string& user, bool with_segment,
                                             const std::string& last) {
    boost::filesystem::create_directory(folder());
    boost::filesystem::permissions(folder(), boost::filesystem::owner_all);
    // The count of names so far tells the sessions of one test apart: process 4321's second
    // session, created at 1700000000, gets "t4321x1_1700000000".
    const std::string segment = "t" + std::to_string(getpid()) + "x" +
                                std::to_string(planted_segments.size()) + "_" +
                                std::to_string(created);
    planted_segments.push_back(segment);
    const auto path = folder() / (segment + "_" + last);
    boost::filesystem::ofstream(path) << token << "\n" << user << "\n";
    if (with_segment) {
        // A segment left by an ended process with the same id would make create_only throw.
        bip::shared_memory_object::remove(segment.c_str());
        bip::managed_shared_memory memory(bip::create_only, segment.c_str(), token_segment_size);
        memory.construct<timestamp_list>(timestamp_list_name)(memory.get_segment_manager());
    }
    return path;
}

bool TokenSessions::segment_exists(const boost::filesystem::path& token_file) {
    const std::string name =
        get_name_prefix(token_file) + "_" + std::to_string(get_creating_timestamp(token_file));
    try {
        bip::shared_memory_object segment(bip::open_only, name.c_str(), bip::read_only);
        return true;
    } catch (const bip::interprocess_exception&) {
        // Whatever keeps the segment from opening counts as absence.
        return false;
    }
}
