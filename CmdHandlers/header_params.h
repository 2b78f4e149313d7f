#pragma once
// Parameters of MIME header values ("form-data; name=\"file\"; filename=\"a.txt\"",
// "multipart/form-data; boundary=xyz"). No state, any thread, no failure. Only `read_param`
// writes a record; the others are pure.

#include <optional>
#include <string>
#include <string_view>

/// The value of the parameter `key` (a name without "=", compared ignoring letter case) in
/// `text`: the first ";"-separated item that, after blanks, begins with `key` and "=". A quoted
/// value is the text up to the next double quote (nothing when there is none; a ";" inside the
/// quotes does not separate); an unquoted one ends at a ";" or a blank. Nothing when no item
/// names `key`, so "name" is never found inside "filename=".
std::optional<std::string> find_param(std::string_view text, std::string_view key);

/// `find_param` for a part header of an upload: a value found gets the debug record
/// "found param : " and the value; "" when there is none.
std::string read_param(std::string_view text, std::string_view key);

/// The boundary parameter of a content type ("" when it has none), its quotes removed.
std::string get_boundary(std::string_view content_type);
