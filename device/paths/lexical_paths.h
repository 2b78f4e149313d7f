#pragma once
// Text operations on device paths, without the file system: the lexical normalisation that the
// share test compares, and the test whether a share's folder holds a path.

#include <string>
#include <string_view>

namespace HVS {

/// Normalises `path` lexically: drops "." elements, runs of "/" and a final "/"; a ".." removes
/// the element before it, and a ".." that would leave fewer than two elements ends the path there
/// ("/../etc" gives "/", "a/../b" gives "a"). Never consults the file system: links are not
/// followed. No element left gives "". Never fails; writes one debug record.
std::string get_real_path(const std::string& path);

/// The same normalisation as `get_real_path`, without its record.
std::string lexically_normal_path(std::string_view path);

/// True when the folder `share_path` holds `path`: `path` is that folder itself or lies below it
/// by whole elements (a share at /v/music holds /v/music and /v/music/x, not /v/musicbox). A final
/// "/" of `share_path` is not part of its name. An empty `share_path` holds nothing. Both are
/// compared as they stand: the caller normalises them.
bool share_folder_holds(std::string_view share_path, std::string_view path);

}  // namespace HVS
