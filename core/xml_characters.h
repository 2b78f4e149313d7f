#pragma once
// What a reply may carry as XML 1.0 text and names.
//
// A file name, a user's e-mail or a request's guid is whatever bytes the device or the cloud
// gave. XML 1.0 can carry neither bytes that are not UTF-8 nor most control characters, not even
// as character references, and one of them makes the whole document unreadable. Every text of a
// printed reply therefore passes through `replace_non_xml_characters` before it leaves. Pure; any
// thread.

#include <string>
#include <string_view>

/// `text` with U+FFFD (the replacement character, bytes EF BF BD) in place of
/// - each byte that does not begin a well-formed UTF-8 sequence (a stray continuation byte, a
///   sequence cut short, an overlong form, a surrogate, a value past U+10FFFF): one per byte;
/// - each character that XML 1.0 does not allow: U+0000 to U+001F except tab, line feed and
///   carriage return, and U+FFFE and U+FFFF.
/// Everything else, markup included (it is ASCII), is kept byte for byte, so a printed document
/// stays the same document with only those characters replaced.
std::string replace_non_xml_characters(std::string_view text);

/// Whether `replace_non_xml_characters` would give `text` back unchanged: a text that holds
/// nothing to replace can be passed on as it is, without a copy.
bool is_xml_carriable(std::string_view text);

/// Whether `name` can be printed as the name of an element that a namespace-aware reader accepts:
/// well-formed UTF-8 making an XML 1.0 name (of its fifth edition) without a colon, a reader's
/// NCName: a letter or "_" (or another name-start character beyond ASCII), then also digits, "-",
/// "." and combining marks. A colon would make a prefix that no declaration binds.
bool is_xml_ncname(std::string_view name);

/// `text` with U+FFFD in place of each byte that does not begin a well-formed UTF-8 sequence (one
/// per byte, as above) and of U+FFFE and U+FFFF, which XML cannot carry either; control
/// characters are kept. For text that is not XML, such as JSON, whose writer escapes those.
std::string replace_non_utf8(std::string_view text);
