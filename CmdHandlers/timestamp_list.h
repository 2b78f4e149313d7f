#pragma once
// The shared-memory side of a session: one managed segment per session, named "prefix_created",
// holding the object "token_entries", the list of the client timestamps it has accepted.
// Segments live in the system's shared memory until removed or until the device restarts.
//
// A segment is made under a temporary name and renamed into place once whole: a check that
// opened one half made would wait for its initialisation for ever.

#include <boost/interprocess/allocators/allocator.hpp>
#include <boost/interprocess/containers/vector.hpp>
#include <boost/interprocess/managed_shared_memory.hpp>
#include <cstdint>
#include <string>

#include "core/unique_fd.h"

constexpr const char* timestamp_list_name = "token_entries";

/// The system's shared-memory folder, where each segment's file lies under the segment's name.
/// Invalid, with errno set, when it cannot be opened.
inline HVS::unique_fd open_segment_folder() { return HVS::unique_fd::open_read("/dev/shm"); }

/// The name that the segment `name` is made under until it is whole.
inline std::string unfinished_segment_name(const std::string& name) { return name + ".part"; }
constexpr std::size_t token_segment_size = 65536;

/// The entries a list is given room for when its segment is made, and the most it ever holds:
/// about as many as the segment holds. A list with that room never grows: growing takes the
/// segment's allocation lock, which a process killed while it held it would leave taken for good.
constexpr std::size_t timestamp_list_room = (token_segment_size - 4096) / sizeof(std::uint64_t);

using timestamp_allocator =
    boost::interprocess::allocator<std::uint64_t,
                                   boost::interprocess::managed_shared_memory::segment_manager>;

struct timestamp_list : boost::interprocess::vector<std::uint64_t, timestamp_allocator> {
    using boost::interprocess::vector<std::uint64_t, timestamp_allocator>::vector;
};

/// The open segment of one session; closing it unmaps the segment and leaves it in place.
struct token_segment {
    boost::interprocess::managed_shared_memory memory;
};
