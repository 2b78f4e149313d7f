// The share check of one file operation: the shares listed once, asked about every path.

#include "device/shares/share_check.h"

#include "device/shares/share_access.h"
#include "device/shares/shares.h"

namespace HVS {

const std::list<shares::share>& share_check::listed() {
    if (!listed_) listed_ = shares::list_share_places();
    return *listed_;
}

bool share_check::holds(const std::string& path) {
    // With no user named, the registration owner plays no part in the decision.
    return shares::may_access(shares::access_kind::read, listed(), "", "", path);
}

bool share_check::holds_real_place(const std::string& place) {
    return shares::lies_in_real_share_folder(listed(), place);
}

bool share_check::holds_a_share_folder(const std::string& path) {
    return shares::holds_share_folder(listed(), path);
}

}  // namespace HVS
