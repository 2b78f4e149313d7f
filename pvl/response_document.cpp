// The response document: one response transaction per request transaction and one response per
// command, each holding the element that the command's reply builder fills.

#include <atomic>
#include <string_view>

#include "core/Log.h"
#include "core/xml_characters.h"
#include "core/xml_printer.h"
#include "pvl/XMLRequestProcessor.h"
#include "pvl/reply_creator.h"

namespace {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// Numbers the builds in the log; requests on several workers build at once.
std::atomic<unsigned> response_counter{0};

// Commands whose reply builder answers in the "xs:response" element itself and sets its status.
constexpr std::string_view answered_in_response[] = {"FSRename", "FSRm", "FSCp", "FSMv"};

bool names(const XMLRequestProcessor::XSCommand& command, std::string_view word) {
    return command.resourceId == word && command.resourceType == word;
}

bool is_answered_in_response(const XMLRequestProcessor::XSCommand& command) {
    for (const auto word : answered_in_response) {
        if (names(command, word)) return true;
    }
    return false;
}

XMLElement* append_element(XMLDocument& doc, XMLElement& parent, const std::string& name) {
    XMLElement* element = doc.NewElement(name.c_str());
    parent.InsertEndChild(element);
    return element;
}

// An element whose builder left it without a name cannot be printed as XML.
void drop_unnamed_children(XMLElement& parent) {
    XMLElement* child = parent.FirstChildElement();
    while (child) {
        XMLElement* next = child->NextSiblingElement();
        if (*child->Name() == '\0') parent.DeleteChild(child);
        child = next;
    }
}

}  // namespace

void XMLRequestProcessor::buildXMLResponse() {
    responseDoc.InsertFirstChild(responseDoc.NewDeclaration());
    LOG(info) << "XMLRequestProcessor::buildXMLResponse(" << ++response_counter << ")";
    XMLElement* root = responseDoc.NewElement("xs:pvl");
    responseDoc.InsertEndChild(root);
    root->SetAttribute("xmlns:xs", xmlns.c_str());
    root->SetAttribute("src", dst.c_str());
    root->SetAttribute("dst", src.c_str());
    for (const auto& transaction : transactions) {
        XMLElement* element = append_element(responseDoc, *root, "xs:transaction");
        element->SetAttribute("ref-id", transaction.id.c_str());
        element->SetAttribute("type", "0");
        for (const auto& command : transaction.commands) answer(*element, command);
    }
}

void XMLRequestProcessor::answer(XMLElement& transaction, const XSCommand& command) {
    XMLElement* response = append_element(responseDoc, transaction, "xs:response");
    response->SetAttribute("ref-id", command.id.c_str());
    if (is_answered_in_response(command)) {
        XMLReplyCreator::GetData(command.resourceId, command.resourceType, responseDoc, response,
                                 &command.commands);
        return;
    }
    response->SetAttribute("status", "success");
    answer_in_result(*response, command);
}

void XMLRequestProcessor::answer_in_result(XMLElement& response, const XSCommand& command) {
    XMLElement* result = append_element(responseDoc, response, "xs:result");
    XMLElement* set = append_element(responseDoc, *result, command.cmd + "-s");
    set->SetAttribute("resource-id", command.resourceId.c_str());
    set->SetAttribute("resource-type", command.resourceType.c_str());
    LOG(info) << "resource-id=" << command.resourceId << " resource-type=" << command.resourceType;
    if (names(command, "FSFilePreview")) {
        XMLReplyCreator::GetData(command.resourceId, command.resourceType, responseDoc, set,
                                 &command.commands);
        return;
    }
    LOG(info) << "XMLRequestProcessor::buildXMLResponse(" << response_counter.load()
              << ")::" << command.resourceId << "." << command.resourceType;
    // The resource-id becomes an element name, which the printer writes as it stands.
    if (!command.resourceId.empty() && !is_xml_ncname(command.resourceId)) {
        LOG(error) << "Incorrect command '" << command.resourceId << "'";
        return;
    }
    XMLElement* element = append_element(responseDoc, *set, command.resourceId);
    const Command_list* commands = nullptr;
    if (!command.commands.empty()) {
        LOG(info) << "commands length=" << command.commands.size();
        commands = &command.commands;
    }
    XMLReplyCreator::GetData(command.resourceId, command.resourceType, responseDoc, element,
                             commands);
    drop_unnamed_children(*set);
}

std::string XMLRequestProcessor::getXMLReponse() {
    ReplyPrinter printer;
    responseDoc.Print(&printer);
    return printer.printed();
}
