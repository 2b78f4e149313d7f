// The claims on the rename fallback's placeholders, by which a stale one is known and removed.

#include "device/files/placeholder_claims.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "core/Log.h"
#include "core/unique_fd.h"
#include "device/files/temporary_names.h"

namespace HVS {
namespace {

const std::string temporary_prefix = ".qvagent-";
const std::string claim_prefix = ".qvagent-claim-";
constexpr std::size_t longest_name = 255;
// The most seconds between a claim and its placeholder, made right after it, as the coarsest
// volume (two seconds a step) tells their times: an empty entry made later is someone else's.
constexpr time_t placeholder_delay = 10;

std::error_code last_error() { return {errno, std::generic_category()}; }

// What a claim tells: the inode of the entry to be renamed and the name it was to get.
struct claimed {
    ino_t source;
    std::string final_name;
};

// The claim `name` as the temporary name that tells its maker, when it is a claim at all.
std::optional<std::string> as_temporary_name(const std::string& name) {
    if (name.compare(0, claim_prefix.size(), claim_prefix) != 0) return std::nullopt;
    return temporary_prefix + name.substr(claim_prefix.size());
}

std::optional<claimed> read_claim(const std::string& name) {
    const std::size_t inode_start = name.find('.', claim_prefix.size());
    if (inode_start == std::string::npos) return std::nullopt;
    const std::size_t inode_end = name.find('.', inode_start + 1);
    if (inode_end == std::string::npos || inode_end == inode_start + 1) return std::nullopt;
    ino_t source = 0;
    for (std::size_t at = inode_start + 1; at < inode_end; ++at) {
        if (name[at] < '0' || name[at] > '9') return std::nullopt;
        source = source * 10 + static_cast<ino_t>(name[at] - '0');
    }
    const std::string final_name = name.substr(inode_end + 1);
    if (final_name.empty() || final_name == "." || final_name == "..") return std::nullopt;
    return claimed{source, final_name};
}

// Removes `claimed.final_name` when it is still the empty placeholder: not the renamed entry,
// and made right after the claim (`claim` describes the claim itself).
void remove_claimed_placeholder(int folder, const claimed& what, const struct stat& claim,
                                const std::string& shown_as) {
    struct stat status;
    if (::fstatat(folder, what.final_name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return;
    const bool is_placeholder =
        status.st_ino != what.source && status.st_mtime >= claim.st_mtime &&
        status.st_mtime <= claim.st_mtime + placeholder_delay &&
        ((S_ISREG(status.st_mode) && status.st_size == 0) || S_ISDIR(status.st_mode));
    if (!is_placeholder) return;
    // A folder with anything put into it since is refused by the removal, and stays.
    if (::unlinkat(folder, what.final_name.c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) ==
        0) {
        LOG(info) << "Removed the empty placeholder " << what.final_name << " in " << shown_as
                  << ", left by a process that ended before its rename";
    } else if (errno != ENOENT && errno != ENOTEMPTY && errno != EEXIST) {
        LOG(error) << "Cannot remove the empty placeholder " << what.final_name << " in "
                   << shown_as << ": " << last_error().message();
    }
}

}  // namespace

std::string claim_placeholder(int folder, const std::string& final_name, ino_t source,
                              std::error_code& failure) {
    // A placeholder under a temporary name is itself removed once its maker is gone.
    if (final_name.compare(0, temporary_prefix.size(), temporary_prefix) == 0) return {};
    const std::string told = std::to_string(source) + "." + final_name;
    const std::string temporary = temporary_name(told, failure);
    if (failure) return {};
    const std::string claim = claim_prefix + temporary.substr(temporary_prefix.size());
    if (claim.size() > longest_name || claim.compare(claim.size() - told.size(), told.size(), told))
        return {};
    unique_fd made(
        ::openat(folder, claim.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
    if (!made.valid()) {
        failure = last_error();
        return {};
    }
    if (made.close() != 0) {
        failure = last_error();
        drop_claim(folder, claim);
        return {};
    }
    return claim;
}

void drop_claim(int folder, const std::string& claim) {
    if (::unlinkat(folder, claim.c_str(), 0) == 0 || errno == ENOENT) return;
    LOG(error) << "Cannot remove the claim " << claim
               << " of a placeholder: " << last_error().message()
               << "; a later operation in its folder removes it";
}

bool remove_stale_claim(int folder, const std::string& name, const std::string& shown_as) {
    const std::optional<std::string> temporary = as_temporary_name(name);
    if (!temporary) return false;
    const std::optional<claimed> what = read_claim(name);
    if (!what || !is_stale_temporary(*temporary)) return false;
    struct stat claim;
    if (::fstatat(folder, name.c_str(), &claim, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(claim.st_mode))
        return true;
    remove_claimed_placeholder(folder, *what, claim, shown_as);
    if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
        LOG(error) << "Cannot remove the claim " << name << " in " << shown_as << ": "
                   << last_error().message();
    }
    return true;
}

}  // namespace HVS
