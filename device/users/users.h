#pragma once
// The router's sharing users: the accounts that share access lists name and that remote callers
// authenticate as. The users and the e-mail invitations live in the router's user tool; the remote
// users are a comma-separated list in nvram.
//
// Every function may run on several threads at once. Nothing is cached: each call runs the user
// tool or reads nvram afresh. Changes of the remote-user list are serialised within the process;
// runs of the user tool are not. A status is 0 when the tool ran and exited with 0; otherwise -1
// when no process could be started or the arguments were refused, else the wait status of the
// tool. No log record carries a password, a password hash or the invitation password.

#include <optional>
#include <string>
#include <vector>

#include "device/constants.h"
#include "device/records.h"

namespace HVS::users {

/// The NT password hash: MD4 over each byte of `password` followed by a zero byte, as 32
/// upper-case hexadecimal digits. Bytes above 127 are widened like any other.
std::string make_md4_password(const std::string& password);

/// Add or update the user `name`, storing the NT hash of `password` with the e-mail address.
/// A name, hash or address that holds white space (outside an address's ends) or a line break
/// is refused with an error record and -1, and the tool is not run.
int add_user(const std::string& name, const std::string& password, const std::string& email);
int update_user(const std::string& name, const std::string& password, const std::string& email);

/// As above with a ready NT hash, handed to the tool unchanged.
int add_user_using_nthashed_password(const std::string& name, const std::string& nt_hash,
                                     const std::string& email);
int update_user_using_nthashed_password(const std::string& name, const std::string& nt_hash,
                                        const std::string& email);

/// Removes the user, then removes the name from the remote users whatever the tool gave (which
/// restarts the remote-access daemon). Returns the tool's status, or -1 when the tool succeeded
/// but the remote users could not be stored.
int remove_user(const std::string& name);

/// Records an invitation entry for the address; restarts the remote-access daemon on success.
/// An address refused as for add_user gives -1.
int add_user_by_email(const std::string& email);

/// The users of the tool's listing, in its order. The registration owner gets the id "1", the
/// others "101", "102", ... in list order. Invitations never appear. Empty when the tool fails.
std::vector<user> list_users();

/// As list_users, but nothing (with an error record) when the tool fails: for a change that
/// must not take a failed listing for one without users.
std::optional<std::vector<user>> read_users();

/// The invitation entries of the tool's listing, in its order, each with an empty id.
std::vector<user> list_invited_by_email_users();

/// Equal after ASCII lower-casing; other bytes must be equal as they stand.
bool compare_predicate(unsigned char a, unsigned char b);

/// Same length and equal byte by byte under compare_predicate.
bool incansitive_compare(const std::string& a, const std::string& b);

/// Whether list_users holds a user of that name, letter case aside.
bool is_user_registered(const std::string& name);

/// Appends the name to the remote users and restarts the remote-access daemon; true. A name
/// holding "," would forge entries: refused with an error record and false, nothing written.
/// False with an error record, the daemon not restarted, when the list cannot be stored.
bool add_remote_user(const std::string& name);

/// The remote users, split at "," (adjacent commas merged, empty ends kept).
std::vector<std::string> list_remote_users();

/// Removes every copy of the name (exact comparison), writes the list and restarts the
/// remote-access daemon, also when the name was not there; true. False with an error record,
/// the daemon not restarted, when the list cannot be stored.
bool remove_remote_user(const std::string& name);

/// Empties the remote users without restarting the daemon; true, or false when the empty list
/// cannot be stored.
bool remove_remote_users();

}  // namespace HVS::users
