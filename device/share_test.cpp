#include "device/share_test.h"

#include "device/share_access.h"
#include "device/shares.h"

namespace HVS {

bool share_test::holds(const std::string& path) {
    if (!listed_) listed_ = shares::list_shares();
    // With no user named, the registration owner plays no part in the decision.
    return shares::may_access(shares::access_kind::read, *listed_, "", "", path);
}

}  // namespace HVS
