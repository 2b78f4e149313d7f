#include "pvl_documents.h"

#include <initializer_list>
#include <utility>

namespace bench {
namespace {

// The benchmark's paths are its own scratch folders: letters, digits, "_" and "/" only, so they
// need no escaping in XML.
std::string parameters(std::initializer_list<std::pair<const char*, std::string>> values) {
    std::string text;
    for (const auto& [name, value] : values) {
        text += std::string("<p name=\"") + name + "\">" + value + "</p>";
    }
    return text;
}

std::string file_command(const std::string& word, const std::string& method,
                         const std::string& params) {
    return "<xs:command id=\"c1\" resource-id=\"" + word + "\" resource-type=\"" + word +
           "\"><m method=\"" + method + "\">" + params + "</m></xs:command>";
}

}  // namespace

std::string pvl_document(const std::string& command) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<xs:pvl xmlns:xs=\"urn:pvl\" src=\"bench\" dst=\"device\">"
           "<xs:transaction id=\"t1\">" +
           command + "</xs:transaction></xs:pvl>\n";
}

std::string folder_listing_command(const std::string& folder) {
    return file_command("FSGrabNode", "fs.grab", parameters({{"path", folder}, {"attr", "0"}}));
}

std::string copy_command(const std::string& name, const std::string& from, const std::string& to) {
    return file_command(
        "FSCp", "fs.cp",
        parameters({{"file-or-folder", name}, {"from-folder", from}, {"to-folder", to}}));
}

std::string share_collection_command() {
    return R"(<xs:get id="c1" resource-id="Shares" resource-type="Share_Collection"/>)";
}

std::string system_info_command() {
    return R"(<xs:get id="c1" resource-id="SystemInfo" resource-type="SystemInfo"/>)";
}

}  // namespace bench
