#pragma once
// The shared-memory side of a session: one managed segment per session, named "prefix_created",
// holding the object "token_entries", the list of the client timestamps it has accepted.
// Segments live in the system's shared memory until removed or until the device restarts.

#include <boost/interprocess/allocators/allocator.hpp>
#include <boost/interprocess/containers/vector.hpp>
#include <boost/interprocess/managed_shared_memory.hpp>
#include <cstdint>

constexpr const char* timestamp_list_name = "token_entries";
constexpr std::size_t token_segment_size = 65536;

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
