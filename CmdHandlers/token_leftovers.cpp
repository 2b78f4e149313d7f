#include "CmdHandlers/token_leftovers.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "CmdHandlers/timestamp_list.h"
#include "CmdHandlers/token_names.h"
#include "core/Log.h"

namespace {

struct folder_closer {
    void operator()(DIR* listing) const { ::closedir(listing); }
};

// The names of token files ("prefix_created_last") in the open folder `fd`.
std::vector<std::string> token_file_names(int fd) {
    std::vector<std::string> names;
    const int own = ::dup(fd);
    std::unique_ptr<DIR, folder_closer> listing(own < 0 ? nullptr : ::fdopendir(own));
    if (!listing) {
        if (own >= 0) ::close(own);
        return names;
    }
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        const auto first = name.find('_');
        if (first != std::string::npos && name.find('_', first + 1) != std::string::npos) {
            names.push_back(name);
        }
    }
    return names;
}

// Anything there but a name that is surely free counts as there.
bool is_there(const std::string& file) {
    struct stat status {};
    return ::lstat(file.c_str(), &status) == 0 || errno != ENOENT;
}

}  // namespace

void remove_unfinished_segments(int folder) {
    for (const std::string& name : token_file_names(folder)) {
        const std::string segment = session_segment_name(name);
        const std::string unfinished = segment_file(unfinished_segment_name(segment));
        if (is_there(segment_file(segment)) || !is_there(unfinished)) continue;
        if (::unlink(unfinished.c_str()) == 0) {
            LOG(info) << "Removed the unfinished segment of the session " << segment;
        } else if (errno != ENOENT) {
            LOG(error) << "Cannot remove the unfinished segment of the session " << segment;
        }
    }
}
