#include "CmdHandlers/token_leftovers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "CmdHandlers/timestamp_list.h"
#include "CmdHandlers/token_names.h"
#include "core/Log.h"
#include "device/files/folder_names.h"
#include "device/files/new_file.h"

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

}  // namespace

void remove_unfinished_sessions(int folder) {
    const std::vector<std::string> names = token_file_names(folder);
    if (names.empty()) return;
    // Not open, it shows every segment there, and nothing is removed.
    const HVS::unique_fd segments = open_segment_folder();
    for (const std::string& name : names) {
        const std::string segment = session_segment_name(name);
        // Anything there but a name that is surely free counts as there.
        if (HVS::is_taken_at(segments.get(), segment)) continue;
        const std::error_code unfinished =
            HVS::remove_new_file(segments.get(), unfinished_segment_name(segment));
        if (unfinished && unfinished != std::errc::no_such_file_or_directory)
            LOG(error) << "Cannot remove the unfinished segment of the session " << segment;
        // A creation makes only plain files; anything else under a token file's name is left.
        if (!HVS::is_plain_file_at(folder, name)) continue;
        const std::error_code failure = HVS::remove_new_file(folder, name);
        if (!failure) {
            LOG(info) << "Removed the unfinished session " << segment;
        } else if (failure != std::errc::no_such_file_or_directory) {
            LOG(error) << "Cannot remove the token file of the unfinished session " << segment;
        }
    }
}
