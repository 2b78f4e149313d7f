#include <boost/filesystem/operations.hpp>

#include "core/Log.h"
#include "device/entry_copy.h"
#include "device/entry_paths.h"
#include "device/file_operations.h"
#include "device/folder_arguments.h"
#include "device/folder_copy.h"
#include "device/free_names.h"
#include "device/share_check.h"

namespace fs = boost::filesystem;

namespace HVS {
namespace {

void refuse_source(const fs::path& entry, entry_copy_result& result) {
    LOG(error) << "Cannot copy file - path " << entry << " has no read permissions";
    result.refused = true;
}

void copy_tree(const fs::path& entry, const fs::path& target, durability durable,
               share_check& shares, entry_copy_result& result) {
    switch (placement_of(entry, target)) {
        case placement::same:
            ++result.passed_over;
            return;
        case placement::inside:
            LOG(error) << "Cannot copy a folder into itself: " << entry << " to " << target;
            ++result.failed;
            return;
        case placement::apart:
            break;
    }
    const folder_copy_result copied = copy_folder_recursive(entry, target, durable, shares);
    result.failed += copied.failed;
    if (copied.walked && copied.failed == 0) ++result.copied;
}

void copy_one_file(const fs::path& entry, fs::path target, durability durable, share_check& shares,
                   entry_copy_result& result) {
    target = get_not_exist_path(target, false);
    if (!shares.holds(target.parent_path().string())) {
        LOG(error) << "Cannot copy file - destionation path " << target.parent_path()
                   << " has no read permissions";
        result.refused = true;
        return;
    }
    // A concurrent copy may take the free name first; the next free one serves as well.
    const file_copy_result copied =
        copy_regular_file(entry, target, target_name::first_free, durable, &shares);
    if (!copied.failure) {
        ++result.copied;
        return;
    }
    LOG(error) << "Error copying files: " << copied.failure.message();
    ++result.failed;
}

void copy_entry(const std::string& source, const std::string& destination, const std::string& name,
                durability durable, share_check& shares, entry_copy_result& result) {
    const std::optional<fs::path> entry = entry_of(source, name);
    if (!entry) return refuse_source(join(source, name), result);
    if (!fs::exists(*entry)) return;
    if (!shares.holds(entry->string())) return refuse_source(*entry, result);
    const fs::path target = join(destination, name);
    if (fs::is_directory(*entry)) return copy_tree(*entry, target, durable, shares, result);
    copy_one_file(*entry, target, durable, shares, result);
}

}  // namespace

entry_copy_result copy_entries(const std::list<std::string>& names, const std::string& source,
                               const std::string& destination, durability durable,
                               share_check& shares) {
    entry_copy_result result;
    for (const std::string& name : names) {
        copy_entry(source, destination, name, durable, shares, result);
        if (result.refused) break;
    }
    return result;
}

namespace {
constexpr folder_refusals refusals{"Cannot copy file - path ",
                                   "Cannot copy file - destionation path "};
}  // namespace

int copy_files(const std::list<std::string>& names, const std::string& source,
               const std::string& destination) {
    if (holds_nul(source) || holds_nul(destination)) return -1;
    share_check shares;
    if (!folders_lie_in_shares(source, destination, shares, refusals)) return 0;
    if (!fs::exists(source) || !fs::exists(destination)) return -1;
    const entry_copy_result result =
        copy_entries(names, source, destination, durability::when_the_system_writes, shares);
    return result.refused || result.failed > 0 ? 0 : 1;
}

}  // namespace HVS
