// Free numbered names for new entries, looked for in the opened folder.

#include "device/files/free_names.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <functional>
#include <string>

#include "core/Log.h"

namespace fs = boost::filesystem;

namespace HVS {
namespace {

using taken_test = std::function<bool(const fs::path&)>;

// The final "/" of "a/" names no entry of its own; the number belongs to "a".
fs::path without_final_separators(const fs::path& path) {
    // "/v/a//" becomes "/v/a"; the size test keeps "/" itself from becoming empty.
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// Only the last extension stays behind the number: "x.tar.gz" with 2 gives "x.tar (2).gz" as a
// file, "x.tar.gz (2)" as a folder.
fs::path numbered(const fs::path& path, bool is_folder, int number) {
    const std::string mark = " (" + std::to_string(number) + ")";
    if (is_folder) return path.string() + mark;
    const fs::path name = path.filename();
    return path.parent_path() / (name.stem().string() + mark + name.extension().string());
}

fs::path first_free(const fs::path& wanted, bool is_folder, const taken_test& taken,
                    free_name_memory* memory = nullptr) {
    const fs::path path = without_final_separators(wanted);
    const int resumed = memory ? memory->resumed_at(path, is_folder) : 0;
    // A resumed search skips the plain name, found taken before. When it is free, `wanted` goes
    // back as given, a final "/" included.
    if (resumed == 0 && !taken(path)) return wanted;
    for (int number = resumed > 0 ? resumed : 1;; ++number) {
        const fs::path candidate = numbered(path, is_folder, number);
        LOG(trace) << (is_folder ? "Try to check path: " : "Try to check file: ") << candidate;
        if (!taken(candidate)) {
            // Stores the number given out, not the one after it: with "a" and "a (1)" taken, 2 is
            // kept, and the next search for "a" starts by testing "a (2)" again.
            if (memory) memory->stopped_at(path, is_folder, number);
            return candidate;
        }
    }
}

}  // namespace

int free_name_memory::resumed_at(const fs::path& path, bool is_folder) const {
    const auto found = stopped_.find({path.string(), is_folder});
    // 0 can stand for "not found" because the numbers stored start at 1.
    return found == stopped_.end() ? 0 : found->second;
}

void free_name_memory::stopped_at(const fs::path& path, bool is_folder, int number) {
    stopped_[{path.string(), is_folder}] = number;
}

fs::path free_path_in(int folder, const fs::path& wanted, bool is_folder,
                      free_name_memory* memory) {
    return first_free(
        wanted, is_folder,
        [folder](const fs::path& candidate) {
            struct stat status;
            // The last element alone is looked up, relative to `folder`; the candidate's parent
            // path plays no part in the test.
            const std::string name = candidate.filename().string();
            if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return true;
            if (errno == ENOENT) return false;
            // Thrown rather than counted as taken, because the search has no upper bound: an error
            // that met all candidates alike, such as a name grown too long, would keep it counting
            // on.
            throw fs::filesystem_error(
                "Cannot look at a free name", candidate,
                boost::system::error_code(errno, boost::system::system_category()));
        },
        memory);
}

}  // namespace HVS
