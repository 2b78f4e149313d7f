// The reply builders, fed hostile names where the device's tools, settings and folders give them
// and where the request itself is echoed: every reply, and every document carried inside one,
// must stay well-formed XML.
//
// Input: one byte chooses where the rest goes (see `scenarios`). The router is laid out once;
// each run puts its text in place, asks, and takes it away again.

#include <tinyxml2.h>

#include <boost/filesystem.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/xml_characters.h"
#include "pvl/XMLRequestProcessor.h"
#include "tests/fuzz/checks.h"
#include "tests/support/scratch_router.h"
#include "tests/support/well_formed_xml.h"

namespace {

const ScratchRouter& router() {
    static const ScratchRouter router;
    return router;
}

// The full reply of a request with one query of `resource` ("id.type").
std::string reply_to(const std::string& id, const std::string& type) {
    tinyxml2::XMLDocument request;
    auto* root = request.NewElement("r");
    request.InsertEndChild(root);
    root->SetAttribute("xmlns:xs", "urn:pvl");
    root->SetAttribute("src", "cloud");
    root->SetAttribute("dst", "device");
    auto* transaction = root->InsertNewChildElement("xs:transaction");
    transaction->SetAttribute("id", "t1");
    auto* get = transaction->InsertNewChildElement("xs:get");
    get->SetAttribute("id", "c1");
    get->SetAttribute("resource-id", id.c_str());
    get->SetAttribute("resource-type", type.c_str());
    tinyxml2::XMLPrinter printer;
    request.Print(&printer);

    XMLRequestProcessor processor(printer.CStr());
    processor.buildXMLResponse();
    return processor.getXMLReponse();
}

// A tool of the router prints `text` whatever it is asked, for one reply.
void answer_with_tool_output(const char* tool, const std::string& text, const char* id,
                             const char* type) {
    const std::string output = router().path("tmp/tool_output");
    std::ofstream(output, std::ios::binary) << text;
    router().replace_tool(tool, "cat '" + output + "'");
    const std::string reply = reply_to(id, type);
    std::remove(router().path(std::string("bin/") + tool).c_str());
    fuzz::require_well_formed(reply, tool);
}

// The registration owner's name, as the settings hold it, up to a line end or NUL.
void owner_setting(const std::string& text) {
    const std::string owner = text.substr(0, text.find_first_of(std::string("\n\0", 2)));
    router().set_nvram("quorvane_registration_owner", owner);
    const std::string reply = reply_to("CloudOwner", "CloudOwner");
    router().set_nvram("quorvane_registration_owner", ScratchRouter::owner);
    fuzz::require_well_formed(reply, "the cloud owner reply");
}

// Files named by the text's lines, listed by a folder listing: each must read back as it was
// made, but for what XML cannot carry.
void listed_names(const std::string& text) {
    const std::string folder = router().volume(0) + "/music/listed";
    boost::filesystem::create_directory(folder);
    std::set<std::string> made;
    std::size_t start = 0;
    for (int tried = 0; tried < 4 && start <= text.size(); ++tried) {
        const auto end = std::min(text.find('\n', start), text.size());
        std::string name = text.substr(start, std::min<std::size_t>(end - start, 255));
        start = end + 1;
        for (auto& c : name) {
            if (c == '/' || c == '\0') c = '_';
        }
        if (name.empty() || name == "." || name == "..") continue;
        // A listing leaves out the hidden entries.
        if (std::ofstream(folder + "/" + name) << "x" && name.front() != '.') {
            made.insert(replace_non_xml_characters(name));
        }
    }
    const std::string request =
        R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device"><xs:transaction id="t1">)"
        R"(<xs:get id="c1" resource-id="FSGrabNode" resource-type="FSGrabNode">)"
        R"(<m method="fs.grab"><p name="path">)" +
        folder + R"(</p></m></xs:get></xs:transaction></r>)";
    XMLRequestProcessor processor(request);
    processor.buildXMLResponse();
    const std::string reply = processor.getXMLReponse();
    boost::filesystem::remove_all(folder);
    fuzz::require_well_formed(reply, "the folder listing");
    const auto listed = xml_attribute_values(xml_element_text(reply, "get-s"), "i", "n");
    FUZZ_REQUIRE(std::set<std::string>(listed.begin(), listed.end()) == made);
}

// The request's own words come back in the reply: its ids and resource names.
void echoed_request(const std::string& text) {
    const auto half = text.size() / 2;
    fuzz::require_well_formed(reply_to(text.substr(0, half), text.substr(half)), "the echo");
}

struct Scenario {
    const char* tool;  // whose output the text is; null for the others
    const char* id;
    const char* type;
    void (*run)(const std::string& text);
};

const Scenario scenarios[] = {
    {"nasctl_users", "Users", "Cloud_User_Collection", nullptr},
    {"nasctl_shares", "Shares", "Share_Collection", nullptr},
    {"nasctl_samba", "Volumes", "Volume_Collection", nullptr},
    {"nasctl_samba", "FSInfo", "FSInfo", nullptr},
    {"nasctl_samba", "SystemInfo", "SystemInfo", nullptr},
    {"system", "SystemInfo", "SystemInfo", nullptr},
    {"macfetch", "SystemInfo", "SystemInfo", nullptr},
    {"ifconfig", "network_link_list", "network_link_collection", nullptr},
    {"df", "Volumes", "Volume_Collection", nullptr},
    {nullptr, nullptr, nullptr, owner_setting},
    {nullptr, nullptr, nullptr, listed_names},
    {nullptr, nullptr, nullptr, echoed_request},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    router();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text = fuzz::text_of(data + 1, size - 1);
    const Scenario& scenario = scenarios[data[0] % std::size(scenarios)];
    if (scenario.tool) {
        answer_with_tool_output(scenario.tool, text, scenario.id, scenario.type);
    } else {
        scenario.run(text);
    }
    return 0;
}
