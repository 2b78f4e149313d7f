#pragma once
// The sessions of the token folder as its lock opened it, reached by their names there and not
// by paths: for the token store itself, which holds that lock.

#include <qvagent/Token.h>

#include <boost/filesystem/path.hpp>

/// The session of the token file `path`, read as `Token(path)` reads it but as the name of `path`
/// in the open token folder `folder`, which must stay open while the session lives (the lock's).
Token open_session(int folder, const boost::filesystem::path& path);

/// Removes the session of the token file `path` as `Token::RemoveToken` does, its file as the name
/// of `path` in the open token folder `folder`. Call it holding the folder's lock.
void remove_session(int folder, const boost::filesystem::path& path);
