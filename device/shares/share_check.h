#pragma once
// The share check of one file operation, asked about every path that the operation touches.

#include <list>
#include <optional>
#include <string>

#include "device/records.h"

namespace HVS {

/// Decides, as `shares::has_read_permission` with no user does, whether a path lies in a share,
/// the place that its links really lead to included. The shares are listed at the first
/// question and serve every later question of the same object, so that an operation on many
/// entries lists them once instead of once per entry. An object serves one operation and is
/// dropped with it: nothing is kept from one operation to the next. Not for two threads at once.
/// Failures of the share listing are not caught.
class share_check {
  public:
    bool holds(const std::string& path);

    /// True when `place`, a place as the kernel names an open folder, lies in a share's real
    /// folder (see `shares::lies_in_real_share_folder`).
    bool holds_real_place(const std::string& place);

    /// True when the entry at `path` is a share's folder or holds one (see
    /// `shares::holds_share_folder`): no file operation may rename, move or remove it.
    bool holds_a_share_folder(const std::string& path);

  private:
    const std::list<shares::share>& listed();

    std::optional<std::list<shares::share>> listed_;
};

}  // namespace HVS
