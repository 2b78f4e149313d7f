#pragma once
// The pieces of an upload's transfer-tool call, built from request and device texts. Pure.

#include <string>
#include <vector>

/// Whether the transfer tool would take `url` as an http or https address: it must begin with
/// one of those schemes (any letter case) and "://". An empty text, an option ("-K...") and
/// every other scheme, "file:" among them, or a scheme-less text the tool would guess, are not.
bool is_http_url(const std::string& url);

/// Whether `text` holds a byte below 32 or 127, which would end or add a header line.
bool has_control_character(const std::string& text);

/// The tool's configuration that sets the basic-authentication credentials: one line
/// `user = "NAME:PASSWORD"` with "\" and '"' escaped and line breaks and tabs written as escapes,
/// so that no credential text can end the value or add a setting.
std::string credentials_config(const std::string& name, const std::string& password);

/// The tool's argument list: none of the invoking user's own settings, no pattern expansion (so
/// "[1-5]" or "{a,b}" in the URL or the path is sent as written), the configuration read from
/// standard input, then the PUT of the file at `path` to `url` with the header.
std::vector<std::string> upload_arguments(const std::string& path, const std::string& header,
                                          const std::string& url);
