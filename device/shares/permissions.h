#pragma once
// The share test: the one place that decides whether a path on the device lies in a share, and
// what a sharing user may do there. Every file operation, the upload writer and the file command
// ask it before they touch a path; nothing else decides it.
//
// Both checks list the shares and read the registration owner afresh on every call (nothing is
// cached), touch no file other than to see where the path leads, and take no lock: they may run
// on any number of threads at once. Failures of the share listing are not caught here.

#include <string>

namespace HVS {

namespace shares {

/// True when `path` lies in a share and `user` may read there. The first listed share whose
/// folder holds the lexically normalised path decides; a share whose list neither names the user
/// nor grants by default passes the question to the next share that holds the path. With an
/// empty `user` it only asks whether that share has an access list at all: the share test of the
/// file operations.
///
/// In addition, the place that the system would really reach, every symbolic link on the way
/// followed (the last element's too, even when it dangles), must lie in the real folder of a
/// listed share. So a link inside a share that leads out of the shares is refused, one that
/// stays within them keeps working, and a share folder may itself lie behind a link. A path
/// holding a NUL byte, or whose links loop, is refused. A refusal writes an error record.
bool has_read_permission(const std::string& user, const std::string& path);

/// As `has_read_permission`, but only "ReadWrite" grants, and an empty `user` is a name like any
/// other (it is granted only by a default access of "ReadWrite").
bool has_write_permission(const std::string& user, const std::string& path);

}  // namespace shares
}  // namespace HVS
