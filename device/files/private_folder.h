#pragma once
// The folder that the agent keeps for itself outside the shares (the token folder), and the files
// in it: made for its own user alone, and used only while nobody else can put, change or read
// what it holds.

#include <boost/filesystem/path.hpp>
#include <string>
#include <system_error>

#include "core/unique_fd.h"

namespace HVS {

/// Makes the folder `path`, access for its owner alone, when nothing is there. Gives the system's
/// error of any other failure; nothing when it was made and when something is there already:
/// opening it (`open_private_folder`) tells whether that may be used.
[[nodiscard]] std::error_code make_private_folder(const boost::filesystem::path& path);

/// A folder as `open_private_folder` opened it, or why it did not.
struct private_folder {
    unique_fd fd;             ///< invalid when the folder was not opened or was refused
    std::error_code failure;  ///< set whenever `fd` is invalid
    /// Why a folder that is there is not used, for an error record: "it is a link", "it belongs to
    /// another user" or "others may write it"; null when nothing was refused.
    const char* refusal = nullptr;
};

/// Opens the folder `path` for working relative to it, never through a symbolic link at its last
/// element, and only when it belongs to the process's own user and neither its group nor others
/// may write in it: in any other folder someone else could hand us their files or take ours. A
/// refusal fails with `too_many_symbolic_link_levels` for a link and `permission_denied` else;
/// every other failure gives the system's error. Safe on any thread.
[[nodiscard]] private_folder open_private_folder(const boost::filesystem::path& path);

/// Reads into `text` the whole file `name` (one plain name) of the open folder `folder`, never
/// through a symbolic link. Gives the system's error (`text` then holds what was read before it),
/// `bad_file_descriptor` when `folder` is not open. Safe on any thread.
[[nodiscard]] std::error_code read_private_file(int folder, const std::string& name,
                                                std::string& text);

}  // namespace HVS
