#pragma once
// The decision behind the share test, over shares that the caller lists: which share holds a
// path and whether it lets a user read or write there. Apart from following links to see where
// the path really leads, it reads nothing. Safe on any thread.

#include <list>
#include <string>

#include "device/records.h"

namespace HVS {
namespace shares {

enum class access_kind { read, write };

/// Decides as `has_read_permission` (kind read) or `has_write_permission` (kind write) describe,
/// over `listed` in its order, with `owner` the registration owner ("" for none), and writes
/// their records.
bool may_access(access_kind kind, const std::list<share>& listed, const std::string& owner,
                const std::string& user, const std::string& path);

/// True when `place`, a place as the kernel names it (every link resolved, as `reached_path`
/// gives it), lies in the real folder of one of `listed` that has an access list: the share test
/// with no user, without its lexical half, for a place that no text of the caller's spells.
bool lies_in_real_share_folder(const std::list<share>& listed, const std::string& place);

/// True when the entry at `path` is the folder of one of `listed` or holds one, judged by where
/// it really lies: every link on the way followed but a link that is the last element (that link
/// is the entry itself). A share's folder counts where it is listed and where its own links lead.
/// A path that cannot be resolved counts as holding a share, so that nothing is done to it.
bool holds_share_folder(const std::list<share>& listed, const std::string& path);

}  // namespace shares
}  // namespace HVS
