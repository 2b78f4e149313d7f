#pragma once
// Reading a PVL request document into transactions, commands and parameter objects.
//
// Pure but for the share test of a folder listing's path, which lists the device's shares. Runs on
// the caller's thread and keeps nothing. Problems of the document are logged; what could be
// parsed is kept. The exceptions are those of the `XMLRequestProcessor` constructor.

#include <tinyxml2.h>

#include <cstddef>
#include <string>
#include <vector>

#include "pvl/XMLRequestProcessor.h"

namespace pvl {

/// What one request document holds: the root's three attributes and its transactions.
struct ParsedRequest {
    std::string xmlns;
    std::string src;
    std::string dst;
    std::vector<XMLRequestProcessor::XSTransaction> transactions;
};

/// The longest document that is parsed. The XML reader's tree costs tens of times the text of
/// small elements, and each command's response as much again.
constexpr std::size_t max_document_length = 1024 * 1024;

/// Throws `std::length_error` when a document of `length` bytes is too long to be read.
void check_document_length(std::size_t length);

/// The most elements, texts, comments, declarations and attributes that one document may hold,
/// counted together before it is read. Each costs the XML reader some hundred bytes, so a document
/// of tiny elements would cost tens of MiB; 1 MiB of real operations (some 28,000 names of files
/// to copy) holds some 85,000.
constexpr std::size_t max_document_parts = 98304;

/// The most attributes that one element may carry. The reader checks each new attribute of an
/// element against all the earlier ones; no element of a request uses more than a few.
constexpr std::size_t max_element_attributes = 32;

/// The most commands, method and collection elements and collection entries (shares) that one
/// document may hold, counted together. Each can run the router's tools, so thousands of them
/// would hold a worker for many minutes; a method's parameters are only read and do not count.
constexpr std::size_t max_document_operations = 256;

/// Parses `text` up to its first NUL. Throws `std::length_error`, before anything of it is
/// read or tested against the shares, for a text longer than `max_document_length`, for one of
/// more than `max_document_parts` parts or with an element of more than `max_element_attributes`
/// attributes (both told before the reader builds anything), and for a document that holds more
/// than `max_document_operations` of the elements above.
ParsedRequest parse_request(const std::string& text);

/// Whether `element`, a child of a command, is a collection whose entries are each carried out:
/// a "Share_Collection", whatever attributes it carries. The share parser reads the entries of
/// exactly these, and each of them counts toward `max_document_operations`.
bool is_share_collection(const tinyxml2::XMLElement& element);

/// Fills `command` from an "xs:add", "xs:set" or "xs:delete" element and its share records.
void parse_share_command(const tinyxml2::XMLElement& element,
                         XMLRequestProcessor::XSCommand& command);

/// Sets the command's name and its required "id" from its element, with their debug records.
void read_command_element(const tinyxml2::XMLElement& element,
                          XMLRequestProcessor::XSCommand& command);

/// The attribute `name` of `element`; throws `std::logic_error` when it is absent.
std::string required_attribute(const tinyxml2::XMLElement& element, const char* name);

/// Sets `field` to the attribute `name` and writes the debug record `record` and the value; when
/// the attribute is absent writes the error record `missing` instead and leaves `field` empty.
void read_resource_attribute(const tinyxml2::XMLElement& element, const char* name,
                             std::string& field, const char* record, const char* missing);

}  // namespace pvl
