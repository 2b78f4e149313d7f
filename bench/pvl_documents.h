#pragma once
// The PVL request documents that the benchmark sends. Pure functions.

#include <string>

namespace bench {

/// A request document of one transaction holding the one command `command`.
std::string pvl_document(const std::string& command);

/// Lists the folder `folder` (a path on the device).
std::string folder_listing_command(const std::string& folder);

/// Copies the entry `name` of the folder `from` into the folder `to`.
std::string copy_command(const std::string& name, const std::string& from, const std::string& to);

/// Reads the device's shares with their access lists.
std::string share_collection_command();

/// Reads the device's system facts.
std::string system_info_command();

}  // namespace bench
