#pragma once
// Parameters of MIME header values ("form-data; name=\"file\"; filename=\"a.txt\"",
// "multipart/form-data; boundary=xyz"). Pure text functions: no state, any thread, no failure.

#include <string>
#include <string_view>

/// The value of the parameter `key` (a name without "=", compared ignoring letter case) in
/// `text`: the first ";"-separated item that, after blanks, begins with `key` and "=". A quoted
/// value is the text up to the next double quote ("" when there is none; a ";" inside the quotes
/// does not separate); an unquoted one ends at a ";" or a blank. "" when no item names `key`, so
/// "name" is never found inside "filename=".
std::string find_param(std::string_view text, std::string_view key);

/// The boundary parameter of a content type ("" when it has none), its quotes removed.
std::string get_boundary(std::string_view content_type);
