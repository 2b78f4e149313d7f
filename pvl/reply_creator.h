#pragma once
// The reply builders of the PVL resources and commands, found by resource-id "." resource-type.
//
// Two fixed tables: `funcsMap` for resource queries (no command list) and `funcsMap2` for file
// and share commands (with their list). Both are filled during static initialisation and only read
// afterwards, so any number of threads may call `GetData` at once without a lock. A builder fills
// the element it is given inside its own request's document and keeps no state between calls.

#include <tinyxml2.h>

#include <boost/function.hpp>
#include <map>
#include <string>

#include "pvl/XMLRequestProcessor.h"

class XMLReplyCreator {
  public:
    using ReplyFunc = boost::function<bool(tinyxml2::XMLDocument&, tinyxml2::XMLElement*)>;
    using CommandReplyFunc = boost::function<bool(tinyxml2::XMLDocument&, tinyxml2::XMLElement*,
                                                  const XMLRequestProcessor::Command_list&)>;

    XMLReplyCreator() = delete;

    /// Runs the builder of resourceId "." resourceType on `element`, a node of `doc`: from
    /// `funcsMap2` with `*commands` when `commands` is not null, else from `funcsMap`. Returns the
    /// builder's result; false, with an error record, for a key the chosen table lacks or when the
    /// builder raises `std::out_of_range` (what it had added stays). A
    /// `boost::filesystem::filesystem_error` of the builder fails its command alone: false, an
    /// error record, and "failed" in the command's "xs:response". Other exceptions pass through.
    /// A file or share command that no builder carries out reads "failed" in its "xs:response".
    /// The builder may rename or delete `element`: the caller must not use it afterwards.
    static bool GetData(const std::string& resourceId, const std::string& resourceType,
                        tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element,
                        const XMLRequestProcessor::Command_list* commands);

    /// Appends to `parent` an element `name` whose one text child is `value`, with U+FFFD in
    /// place of what XML cannot carry (a NUL included); no child when `value` is empty. Always
    /// true.
    static bool XMlAddNodeValue(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* parent,
                                const std::string& name, const std::string& value);

    // Resource builders (`funcsMap`). Each fills, renames or replaces the element prepared for
    // the query, reads the device afresh and changes nothing on it; each returns true.
    static bool HealthInfo(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element);
    static bool SystemInfo(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element);
    static bool FWProgress(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element);
    static bool FWImage(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element);
    static bool LunCollection(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element);
    static bool RemoteAppGet(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element);
    static bool NetworkLinkConnection(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element);
    static bool AggregateCollection(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element);
    static bool Volumes(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element);
    /// Replaces the content of the element's parent by the volume summary; deletes `element`.
    static bool FSInfo(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element);
    static bool Shares(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element);
    static bool Users(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element);
    static bool CloudOwner(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element);

    // Command builders (`funcsMap2`). Each carries out the first entry of `commands` (all of them
    // for a listing) and writes the outcome into `element` or the response that holds it. False,
    // with nothing done, when the list is empty or starts with a tag the builder does not serve
    // (a share builder then also marks the response "failed").
    static bool FSGrabNode(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element,
                           const XMLRequestProcessor::Command_list& commands);
    static bool FSRename(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element,
                         const XMLRequestProcessor::Command_list& commands);
    static bool FSRm(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element,
                     const XMLRequestProcessor::Command_list& commands);
    static bool FSCp(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element,
                     const XMLRequestProcessor::Command_list& commands);
    static bool FSMv(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element,
                     const XMLRequestProcessor::Command_list& commands);
    static bool FSMkdir(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element,
                        const XMLRequestProcessor::Command_list& commands);
    static bool FSFilePreview(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element,
                              const XMLRequestProcessor::Command_list& commands);
    static bool ShareAdd(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element,
                         const XMLRequestProcessor::Command_list& commands);
    static bool EditShare(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element,
                          const XMLRequestProcessor::Command_list& commands);

    static std::map<std::string, ReplyFunc> create_map();
    static std::map<std::string, CommandReplyFunc> create_map2();

    static const std::map<std::string, ReplyFunc> funcsMap;
    static const std::map<std::string, CommandReplyFunc> funcsMap2;
};
