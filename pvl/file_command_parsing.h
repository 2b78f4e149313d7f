#pragma once
// The parameter objects of the seven file commands, read from their method elements.

#include <tinyxml2.h>

#include "pvl/XMLRequestProcessor.h"

namespace pvl {

/// Thrown when a folder listing names a path outside every share: the parse ends there, keeping
/// the transactions stored before. Caught by the parser; it never leaves the constructor.
struct ParseEnds {};

/// When both resource words of `command` name one file operation, appends one parameter object
/// per method element of that operation whose values pass `isGood()`. Leaves any other command
/// untouched. Throws `std::logic_error` for a "file-or-folder" without text,
/// `boost::bad_lexical_cast` for an "attr" that is no 16-bit number, and `ParseEnds`.
void parse_file_command(const tinyxml2::XMLElement& element,
                        XMLRequestProcessor::XSCommand& command);

}  // namespace pvl
