// The share test's read and write permissions for a sharing user.

#include "device/shares/permissions.h"

#include "device/facts/system_facts.h"
#include "device/shares/share_access.h"
#include "device/shares/shares.h"

namespace HVS {

namespace shares {

bool has_read_permission(const std::string& user, const std::string& path) {
    return may_access(access_kind::read, list_shares(), get_quorvane_registration_owner(), user,
                      path);
}

bool has_write_permission(const std::string& user, const std::string& path) {
    return may_access(access_kind::write, list_shares(), get_quorvane_registration_owner(), user,
                      path);
}

}  // namespace shares
}  // namespace HVS
