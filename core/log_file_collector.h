#pragma once
// The collector of rotated log files, for the logger's file sink only (it brings the logging
// library's headers along).
//
// Boost.Log's own collector leaves a file that already lies in its folder under its name, and the
// file sink then reopens that name: with the log file in the collector's folder a rotation would
// hand back the very file it was to close. This collector first renames each rotated file to a
// free numbered name beside it ("unnamed_log.00003") and then hands it to Boost.Log's collector,
// which moves it into the folder when needed and removes the oldest numbered files while the
// total exceeds `max_size` or free space falls below `min_free_space`.
//
// Called by the file sink under the sink's own lock. Failures are thrown as filesystem errors.

#include <boost/log/sinks/text_file_backend.hpp>
#include <cstdint>
#include <string>

boost::shared_ptr<boost::log::sinks::file::collector> numbering_file_collector(
    const std::string& folder, std::uintmax_t max_size, std::uintmax_t min_free_space);
