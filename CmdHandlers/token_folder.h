#pragma once
// The token folder: where it is, whether it may be trusted, and the lock that keeps the
// operations on its sessions apart.

#include <boost/filesystem/path.hpp>
#include <optional>

#include "core/unique_fd.h"

/// The folder of the token files (a fixed device path).
boost::filesystem::path token_folder();

/// Exclusive hold of the token folder, across threads and processes, for the life of the object.
/// It is a lock on the folder's own descriptor, so a holder that dies cannot leave it held.
class token_folder_lock {
  public:
    /// Waits for the lock, then removes what killed session creations left: token files whose
    /// segment is not in place, with their unfinished segments (CmdHandlers/token_leftovers.h).
    /// Nothing when the folder is missing or is refused: a link, owned by another user, or
    /// writable by others than its owner (each refusal has an error record).
    static std::optional<token_folder_lock> acquire();

    /// The token folder as it was opened and checked, for reaching its files by their names: open
    /// while the lock lives.
    int folder() const { return folder_.get(); }

  private:
    explicit token_folder_lock(HVS::unique_fd folder) : folder_(std::move(folder)) {}
    HVS::unique_fd folder_;  // closing it releases the lock
};

/// Creates the token folder, owner access only, when nothing is there. Throws the filesystem
/// error of any other failure to create it.
void create_token_folder();
