// The reply envelope: the XML document that carries a remote transaction's answer back.

#include <qvagent/Transaction.h>
#include <tinyxml2.h>

#include <string>

#include "core/xml_characters.h"

void Transaction::buildResponse() {
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    doc.InsertFirstChild(doc.NewDeclaration());

    tinyxml2::XMLElement* root = doc.NewElement("request");
    doc.InsertEndChild(root);
    root->SetAttribute("moniker", moniker.c_str());
    root->SetAttribute("method", method.c_str());
    root->SetAttribute("code", std::to_string(static_cast<int>(code)).c_str());

    tinyxml2::XMLElement* body = doc.NewElement("body");
    root->InsertFirstChild(body);
    body->SetAttribute("type", bodyType.c_str());

    tinyxml2::XMLElement* guid_element = doc.NewElement("guid");
    body->InsertFirstChild(guid_element);
    guid_element->InsertEndChild(doc.NewText(guid.c_str()));

    if (!responseParams.empty()) {
        tinyxml2::XMLElement* value = doc.NewElement("value");
        body->InsertEndChild(value);
        value->InsertEndChild(doc.NewText(responseParams.front().c_str()));
    }

    tinyxml2::XMLPrinter printer(nullptr, false);
    doc.Print(&printer);
    response = replace_non_xml_characters(printer.CStr());
}
