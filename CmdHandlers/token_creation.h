#pragma once
// The creation of a local session, for callers that must be able to take it back.

#include <boost/filesystem/path.hpp>
#include <optional>
#include <string>

/// Creates a session as `Token::CreateToken` does and gives the path of its token file, or
/// nothing when no session was made (nothing is left behind then). Throws as `CreateToken` does.
std::optional<boost::filesystem::path> create_session(const std::string& user,
                                                      const std::string& token);
