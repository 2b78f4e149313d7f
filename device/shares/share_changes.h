#pragma once
// Creating, rewriting and removing shares through the router's share tool. The requests come as
// share records built by the request parser; each operation reads the volumes, the users and the
// shares afresh, runs the tool with an argument list (no shell reads any of it) and waits for it.
//
// Every operation may run on several threads at once and takes no lock; two changes may reach the
// tool together. Each result is true exactly when the tool ran and exited with 0; every refusal
// before the run writes an error record and gives false without running the tool.

#include <string>

#include "device/records.h"

namespace HVS {
namespace shares {

/// Creates the share that `request` describes: its properties "Volume_Id" (a listed volume's id)
/// and "Share_Name", and one access list per protocol. Protocols other than "cifs", "http" and
/// "afp" are left out with an error record; each protocol the request lacks gets an empty list.
/// An entry with id "1" gives everyone read and write access; any other id is a listed user's
/// (an unknown id is left out with an error record). The share's folder on the volume is used
/// when it is a folder and created, parents included, when nothing is there; a folder created
/// here goes again, while it is empty, when the tool then fails. Refused: a missing property, an
/// unknown volume, a user listing that the user tool fails to give, a name that would not be a
/// folder of its own on the volume (see `is_acceptable_share_name`), and a folder name that
/// anything but a folder takes (a link included). A file-system error while testing or
/// creating the folder leaves as `boost::filesystem::filesystem_error`, the tool not run.
bool add_share(const share& request);

/// Rewrites the access lists of the listed share whose name is `request.id`, keeping its name
/// and folder. Entry ids are as for `add_share`, except that "1" names the registration owner.
/// A protocol's "Default_Access" of "ReadWrite" or "ReadOnly" grants that to everyone; an
/// "Allow_Guest_Access" other than "" or "0" lets guests read and write. Refused: a name that no
/// listed share on a known volume has, and a user listing that the user tool fails to give (the
/// lists would lose every user).
bool edit_share(const share& request);

/// Removes the listed share called `name` (letter case counts). Its folder stays on the volume.
/// Refused: a name that no listed share has.
bool delete_share(const std::string& name);

}  // namespace shares
}  // namespace HVS
