// The share test of the two folders that a copy or a move is given.

#include "device/files/folder_arguments.h"

#include <boost/filesystem/path.hpp>
#include <utility>

#include "core/Log.h"

namespace HVS {

bool folders_lie_in_shares(const std::string& source, const std::string& destination,
                           share_check& shares, const folder_refusals& refusals) {
    const std::pair<const std::string&, const char*> folders[] = {
        {source, refusals.source},
        {destination, refusals.destination},
    };
    for (const auto& [folder, refusal] : folders) {
        if (shares.holds(folder)) continue;
        LOG(error) << refusal << boost::filesystem::path(folder) << " has no read permissions";
        return false;
    }
    return true;
}

}  // namespace HVS
