// The reply envelope: the XML document that carries a remote transaction's answer back.

#include <qvagent/Transaction.h>
#include <tinyxml2.h>

#include <string>

#include "core/xml_characters.h"
#include "core/xml_printer.h"

namespace {

// Every field is outside text. It is made carriable before tinyxml2 takes it as a C string, so
// that a NUL becomes U+FFFD like any other character XML cannot carry instead of ending it.
std::string carried(const std::string& text) { return replace_non_xml_characters(text); }

}  // namespace

void Transaction::buildResponse() {
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    doc.InsertFirstChild(doc.NewDeclaration());

    tinyxml2::XMLElement* root = doc.NewElement("request");
    doc.InsertEndChild(root);
    root->SetAttribute("moniker", carried(moniker).c_str());
    root->SetAttribute("method", carried(method).c_str());
    root->SetAttribute("code", std::to_string(static_cast<int>(code)).c_str());

    tinyxml2::XMLElement* body = doc.NewElement("body");
    root->InsertFirstChild(body);
    body->SetAttribute("type", carried(bodyType).c_str());

    tinyxml2::XMLElement* guid_element = doc.NewElement("guid");
    body->InsertFirstChild(guid_element);
    guid_element->InsertEndChild(doc.NewText(carried(guid).c_str()));

    if (!responseParams.empty()) {
        tinyxml2::XMLElement* value = doc.NewElement("value");
        body->InsertEndChild(value);
        value->InsertEndChild(doc.NewText(carried(responseParams.front()).c_str()));
    }

    ReplyPrinter printer;
    doc.Print(&printer);
    response = printer.printed();
}
