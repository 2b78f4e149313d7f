#include <boost/filesystem/operations.hpp>

#include "core/Log.h"
#include "device/entry_paths.h"
#include "device/file_operations.h"
#include "device/new_folder.h"
#include "device/permissions.h"

namespace fs = boost::filesystem;

namespace HVS {

bool create_directory(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    if (holds_nul(path) || !shares::has_read_permission("", parent.string())) {
        LOG(error) << "Cannot make dir - destionation path " << parent
                   << " has no read permissions";
        return false;
    }
    return create_new_folder(path);
}

}  // namespace HVS
