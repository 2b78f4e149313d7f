#include "CmdHandlers/token_leftovers.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CmdHandlers/timestamp_list.h"
#include "CmdHandlers/token_names.h"
#include "core/Log.h"
#include "device/files/folder_names.h"

namespace {

// The names of token files ("prefix_created_last") in the open folder `fd`; a listing that fails
// gives what was read before it, and the next opening of the folder tries again.
std::vector<std::string> token_file_names(int fd) {
    std::vector<std::string> names;
    if (const std::error_code failure = HVS::list_names(fd, names))
        LOG(error) << "Cannot list the token folder: " << failure.message();
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& name) {
                                   const auto first = name.find('_');
                                   return first == std::string::npos ||
                                          name.find('_', first + 1) == std::string::npos;
                               }),
                names.end());
    return names;
}

// Anything there but a name that is surely free counts as there.
bool is_there(const std::string& file) {
    struct stat status {};
    return ::lstat(file.c_str(), &status) == 0 || errno != ENOENT;
}

// A creation makes only plain files; anything else under a token file's name is left alone.
bool is_plain_file_at(int folder, const std::string& name) {
    struct stat status {};
    return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(status.st_mode);
}

}  // namespace

void remove_unfinished_sessions(int folder) {
    for (const std::string& name : token_file_names(folder)) {
        const std::string segment = session_segment_name(name);
        if (is_there(segment_file(segment))) continue;
        const std::string unfinished = segment_file(unfinished_segment_name(segment));
        if (::unlink(unfinished.c_str()) != 0 && errno != ENOENT) {
            LOG(error) << "Cannot remove the unfinished segment of the session " << segment;
        }
        if (!is_plain_file_at(folder, name)) continue;
        if (::unlinkat(folder, name.c_str(), 0) == 0) {
            LOG(info) << "Removed the unfinished session " << segment;
        } else if (errno != ENOENT) {
            LOG(error) << "Cannot remove the token file of the unfinished session " << segment;
        }
    }
}
