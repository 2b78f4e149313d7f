#pragma once
// Pure text operations on device paths, without the file system: the lexical normalisation that
// the share test compares, and the test whether a share's folder holds a path.

#include <string>
#include <string_view>

namespace HVS {

/// The lexical normalisation behind `HVS::get_real_path` (see there), without its record.
std::string lexically_normal_path(std::string_view path);

/// True when the folder `share_path` holds `path`: `path` is that folder itself or lies below it
/// by whole elements (a share at /v/music holds /v/music and /v/music/x, not /v/musicbox). A final
/// "/" of `share_path` is not part of its name. An empty `share_path` holds nothing. Both are
/// compared as they stand: the caller normalises them.
bool share_folder_holds(std::string_view share_path, std::string_view path);

}  // namespace HVS
