#include "pvl/request_parser.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "core/Log.h"
#include "core/request_memory.h"
#include "pvl/document_parts.h"
#include "pvl/file_command_parsing.h"

namespace pvl {

// A request is charged for the most that a document within these limits can cost.
static_assert(max_document_length <= request_memory::document_length);
static_assert(max_document_parts <= request_memory::document_parts);
// A part is an element at most (the largest node) and what the parse may copy out of it.
static_assert(sizeof(tinyxml2::XMLElement) + sizeof(std::string) <=
              request_memory::bytes_per_document_part);

namespace {

using tinyxml2::XMLElement;
using tinyxml2::XMLNode;
using Command = XMLRequestProcessor::XSCommand;
using Transaction = XMLRequestProcessor::XSTransaction;

// "xs:get" and "xs:command": a resource query, or a file command when both resource words name
// the same file operation.
void parse_query(const XMLElement& element, Command& command) {
    read_command_element(element, command);
    read_resource_attribute(element, "resource-id", command.resourceId,
                            "cmd.resourceId = ", "No resourceId");
    read_resource_attribute(element, "resource-type", command.resourceType,
                            "cmd.resourceType = ", "No resourceType");
    parse_file_command(element, command);
}

struct CommandKind {
    std::string_view element;
    void (*parse)(const XMLElement&, Command&);
};

constexpr CommandKind command_kinds[] = {
    {"xs:get", parse_query},
    {"xs:command", parse_query},
    {"xs:add", parse_share_command},
    {"xs:set", parse_share_command},
    {"xs:delete", parse_share_command},
};

// An element of any other name, or a node that is no element, gives an empty command, which is
// not stored.
Command parse_command(const XMLNode& node) {
    Command command;
    const XMLElement* element = node.ToElement();
    if (!element) return command;
    for (const auto& kind : command_kinds) {
        if (kind.element == element->Name()) kind.parse(*element, command);
    }
    return command;
}

Transaction parse_transaction(const XMLElement& element) {
    Transaction transaction;
    transaction.id = required_attribute(element, "id");
    for (const XMLNode* node = element.FirstChild(); node; node = node->NextSibling()) {
        Command command = parse_command(*node);
        if (!command.resourceId.empty() || !command.resourceType.empty()) {
            transaction.commands.push_back(std::move(command));
        }
    }
    return transaction;
}

void parse_transactions(const XMLElement& root, std::vector<Transaction>& transactions) {
    for (const XMLNode* node = root.FirstChild(); node; node = node->NextSibling()) {
        const XMLElement* element = node->ToElement();
        if (!element) continue;  // comments and text between transactions carry nothing
        if (std::string_view(element->Name()) != "xs:transaction") {
            LOG(error) << "xs:transaction was expected - wrong XML.";
            return;
        }
        try {
            transactions.push_back(parse_transaction(*element));
        } catch (const ParseEnds&) {
            return;  // the transaction under construction is dropped, earlier ones stay
        }
    }
}

// What a document's transactions carry out: each command, each method or collection it holds,
// and each entry of a collection, since every share of an addition makes a folder and runs the
// share tool. A method's parameters are not counted: they are only read (a listing tests just the
// one path it lists), and a removal or copy of many names must stay one request. A collection's
// entries count whatever attributes it carries, since the share parser reads them all.
std::size_t operations_in_command(const XMLElement& command) {
    std::size_t count = 1;
    for (const XMLElement* child = command.FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        ++count;
        if (child->Attribute("method") && !is_share_collection(*child)) continue;
        for (const XMLElement* entry = child->FirstChildElement(); entry;
             entry = entry->NextSiblingElement()) {
            ++count;
        }
    }
    return count;
}

std::size_t operations_in(const XMLElement& root) {
    std::size_t count = 0;
    for (const XMLElement* transaction = root.FirstChildElement(); transaction;
         transaction = transaction->NextSiblingElement()) {
        for (const XMLElement* command = transaction->FirstChildElement(); command;
             command = command->NextSiblingElement()) {
            count += operations_in_command(*command);
        }
    }
    return count;
}

// Refuses, before the reader builds anything, a text that would cost it far more than its size.
void check_parts(const std::string& text) {
    const DocumentParts counted = count_document_parts(text.c_str());
    if (counted.most_attributes > max_element_attributes) {
        throw std::length_error(
            "PVL document with an element of " + std::to_string(counted.most_attributes) +
            " attributes refused: more than " + std::to_string(max_element_attributes));
    }
    if (counted.parts > max_document_parts) {
        throw std::length_error("PVL document of " + std::to_string(counted.parts) +
                                " elements, texts and attributes refused: more than " +
                                std::to_string(max_document_parts));
    }
}

}  // namespace

bool is_share_collection(const XMLElement& element) {
    return std::string_view(element.Name()) == "Share_Collection";
}

void read_command_element(const XMLElement& element, XMLRequestProcessor::XSCommand& command) {
    command.cmd = element.Name();
    LOG(debug) << "cmd.cmd = " << command.cmd;
    command.id = required_attribute(element, "id");
    LOG(debug) << "cmd.id = " << command.id;
}

std::string required_attribute(const XMLElement& element, const char* name) {
    const char* value = element.Attribute(name);
    if (!value) {
        throw std::logic_error(std::string("attribute \"") + name + "\" missing in element \"" +
                               element.Name() + "\"");
    }
    return value;
}

void read_resource_attribute(const XMLElement& element, const char* name, std::string& field,
                             const char* record, const char* missing) {
    const char* value = element.Attribute(name);
    if (!value) {
        LOG(error) << missing;
        return;
    }
    field = value;
    LOG(debug) << record << field;
}

void check_document_length(std::size_t length) {
    if (length > max_document_length) {
        throw std::length_error("PVL document of " + std::to_string(length) +
                                " bytes refused: more than " + std::to_string(max_document_length));
    }
}

ParsedRequest parse_request(const std::string& text) {
    check_document_length(text.size());
    check_parts(text);
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    document.Parse(text.c_str());  // a broken document leaves what was read before the error
    LOG(debug) << "document is parsed";
    LOG(debug) << text;

    ParsedRequest request;
    const XMLElement* root = document.FirstChildElement();
    if (!root) {
        LOG(error) << "Cannot parse PVL!";
        return request;
    }
    if (const std::size_t operations = operations_in(*root); operations > max_document_operations) {
        throw std::length_error("PVL document of " + std::to_string(operations) +
                                " commands, methods and their entries refused: more than " +
                                std::to_string(max_document_operations));
    }
    request.xmlns = required_attribute(*root, "xmlns:xs");
    request.src = required_attribute(*root, "src");
    request.dst = required_attribute(*root, "dst");
    parse_transactions(*root, request.transactions);
    return request;
}

}  // namespace pvl

XMLRequestProcessor::XMLRequestProcessor(const std::string& pvl)
    : responseDoc(true, tinyxml2::PRESERVE_WHITESPACE) {
    pvl::ParsedRequest request = pvl::parse_request(pvl);
    xmlns = std::move(request.xmlns);
    src = std::move(request.src);
    dst = std::move(request.dst);
    transactions = std::move(request.transactions);
}
