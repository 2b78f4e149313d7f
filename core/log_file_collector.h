#pragma once
// The collector of rotated log files, for the logger's file sink only (it brings the logging
// library's headers along).
//
// The agent runs as root and its logs lie in folders that everyone may write in, so the collector
// touches nothing but what it made. Each rotated file is moved into the storage `folder` under a
// free numbered name ("unnamed_log.00003"), and the oldest numbered files there are removed while
// the total would exceed `max_size` or free space lies below `min_free_space`. Only plain files of
// the agent's own user with one name are counted, moved or removed, never a link or another
// user's file, and all of it relative to the folders as they were opened: the storage folder is
// reached one element at a time from "/" without following a link, and refused when a link stands
// anywhere on the way, when a folder on the way belongs to another user inside a folder that
// others may write in, or when everyone may write in it and it lacks the sticky bit. A missing
// storage folder is made, with its parents, each in the folder opened before it.
//
// A failure of `store_file` (a refused folder included) leaves the rotated file where it is, under
// its name, and is thrown as std::runtime_error or a filesystem error. `scan_for_files` counts the
// numbered files of the file's name in the storage folder; a refused folder counts none, with an
// error record. Called by the file sink under the sink's own lock.

#include <boost/log/sinks/text_file_backend.hpp>
#include <cstdint>
#include <string>

/// Makes the storage folder when it is missing; throws when it cannot.
boost::shared_ptr<boost::log::sinks::file::collector> numbering_file_collector(
    const std::string& folder, std::uintmax_t max_size, std::uintmax_t min_free_space);
