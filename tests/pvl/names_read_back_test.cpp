// Every reply that carries a name, read back with a strict, namespace-aware reader: the name must
// come back byte for byte, also when it holds a tab, a line feed or a carriage return, which a
// reader would otherwise turn into a blank or a line feed, so that a client acting on the name it
// read acts on the entry it saw.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "parsed_request_text.h"
#include "pvl/XMLRequestProcessor.h"
#include "tests/support/scratch_router.h"
#include "tests/support/well_formed_xml.h"

namespace {

std::string answer_to(const std::string& request) {
    XMLRequestProcessor processor(request);
    processor.buildXMLResponse();
    const std::string reply = processor.getXMLReponse();
    EXPECT_TRUE(is_well_formed_xml(reply));
    return reply;
}

std::string reply_to(const std::string& commands) {
    return answer_to(pvl_test::one_transaction(commands));
}

// `text` as a request writes it in an attribute or as character data.
std::string request_text(const std::string& text) {
    std::string written;
    for (const char c : text) {
        switch (c) {
            case '&':
                written += "&amp;";
                break;
            case '<':
                written += "&lt;";
                break;
            case '"':
                written += "&quot;";
                break;
            case '\t':
                written += "&#9;";
                break;
            case '\n':
                written += "&#10;";
                break;
            case '\r':
                written += "&#13;";
                break;
            default:
                written += c;
        }
    }
    return written;
}

std::string only(const std::vector<std::string>& values) {
    EXPECT_EQ(values.size(), 1u);
    return values.empty() ? "" : values.front();
}

std::string music(const ScratchRouter& router) { return router.volume(0) + "/music"; }

std::string grab(const std::string& path) {
    return R"(<xs:get id="c1" resource-id="FSGrabNode" resource-type="FSGrabNode">)"
           R"(<m method="fs.grab"><p name="path">)" +
           request_text(path) + "</p></m></xs:get>";
}

// The listing travels as a document of its own inside the reply.
std::string carried_listing(const std::string& reply) { return xml_element_text(reply, "get-s"); }

std::string listed_file(const ScratchRouter& router, const std::string& name) {
    const std::string file = music(router) + "/" + name;
    std::ofstream(file) << "x";
    const auto listed =
        xml_attribute_values(carried_listing(reply_to(grab(music(router)))), "i", "n");
    std::filesystem::remove(file);
    return only(listed);
}

std::string listed_folder(const ScratchRouter& router, const std::string& name) {
    const std::string folder = music(router) + "/" + name;
    EXPECT_TRUE(std::filesystem::create_directory(folder));
    const std::string path =
        only(xml_attribute_values(carried_listing(reply_to(grab(folder))), "fsgrab", "r"));
    std::filesystem::remove(folder);
    return path.substr(0, music(router).size() + 1) == music(router) + "/"
               ? path.substr(music(router).size() + 1)
               : "(elsewhere) " + path;
}

std::string echoed_ref_id(const ScratchRouter&, const std::string& name) {
    return only(xml_attribute_values(reply_to("<xs:get id=\"" + request_text(name) +
                                              R"(" resource-id="Nothing" resource-type="Here"/>)"),
                                     "response", "ref-id"));
}

std::string echoed_resource_type(const ScratchRouter&, const std::string& name) {
    return only(
        xml_attribute_values(reply_to(R"(<xs:get id="c1" resource-id="Nothing" resource-type=")" +
                                      request_text(name) + "\"/>"),
                             "get-s", "resource-type"));
}

std::string echoed_source(const ScratchRouter&, const std::string& name) {
    return only(xml_attribute_values(
        answer_to("<r xmlns:xs=\"urn:pvl\" src=\"" + request_text(name) + "\" dst=\"device\"/>"),
        "pvl", "dst"));
}

std::string cloud_owner(const ScratchRouter& router, const std::string& name) {
    router.set_nvram("quorvane_registration_owner", name);
    return xml_element_text(
        reply_to(R"(<xs:get id="c1" resource-id="CloudOwner" resource-type="CloudOwner"/>)"),
        "User_Name");
}

// Share and user names are letters, digits and a few marks by the tools' rules; these carry
// any text.
const struct Carrier {
    const char* what;
    std::string (*read_back)(const ScratchRouter& router, const std::string& name);
} carriers[] = {
    {"listed file name", listed_file}, {"listed folder path", listed_folder},
    {"echoed ref-id", echoed_ref_id},  {"echoed resource-type", echoed_resource_type},
    {"echoed source", echoed_source},  {"cloud owner", cloud_owner},
};

const std::string names[] = {"tab\tx", "lf\nx", "cr\rx", "crlf\r\nx", "mark&<>'up"};

TEST(NamesInReplies, ReadBackByteForByte) {
    const ScratchRouter router;
    for (const auto& carrier : carriers) {
        for (const auto& name : names) {
            EXPECT_EQ(carrier.read_back(router, name), name) << carrier.what;
        }
    }
}

// A device's tool may print a NUL; the reply takes the text as a C string.
TEST(NamesInReplies, CarryANulAsAReplacementCharacter) {
    const ScratchRouter router;
    router.replace_tool("nasctl_samba", "printf 'QX\\000b'");
    EXPECT_EQ(xml_element_text(reply_to(R"(<xs:get id="c1" resource-id="SystemInfo" )"
                                        R"(resource-type="SystemInfo"/>)"),
                               "Model"),
              "QX\xEF\xBF\xBD"
              "b");
}

}  // namespace
