// A PVL request document of any content gives parameter objects that each hold what their
// operation needs, or one of the documented exceptions; what follows a NUL is never read. The
// parts counted before a document is read are never fewer than those the XML reader makes.

#include <tinyxml2.h>

#include <algorithm>
#include <boost/lexical_cast.hpp>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "pvl/XMLRequestProcessor.h"
#include "pvl/command_model.h"
#include "pvl/document_parts.h"
#include "pvl/request_parser.h"
#include "tests/fuzz/checks.h"
#include "tests/pvl/parsed_request_text.h"
#include "tests/support/scratch_router.h"

namespace {

// A folder listing's path is tested against the shares of this router.
const ScratchRouter& router() {
    static const ScratchRouter router;
    return router;
}

// Every stored object passed its own check, and one command's objects share one tag.
void require_sound(const pvl::ParsedRequest& request) {
    for (const auto& transaction : request.transactions) {
        for (const auto& command : transaction.commands) {
            FUZZ_REQUIRE(!command.resourceId.empty() || !command.resourceType.empty());
            for (const auto& [tag, params] : command.commands) {
                FUZZ_REQUIRE(params);
                FUZZ_REQUIRE(params->isGood());
                FUZZ_REQUIRE(tag == command.commands.front().first);
            }
        }
    }
}

// Every node of the reader's tree and every attribute, and the most attributes of one element.
void require_counted_parts(const std::string& text) {
    const pvl::DocumentParts counted = pvl::count_document_parts(text.c_str());
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    document.Parse(text.c_str());
    std::size_t parts = 0;
    std::size_t most_attributes = 0;
    std::vector<const tinyxml2::XMLNode*> open{document.FirstChild()};
    while (!open.empty()) {
        const tinyxml2::XMLNode* node = open.back();
        open.pop_back();
        if (!node) continue;
        ++parts;
        if (const tinyxml2::XMLElement* element = node->ToElement()) {
            std::size_t attributes = 0;
            for (auto* a = element->FirstAttribute(); a; a = a->Next()) ++attributes;
            parts += attributes;
            most_attributes = std::max(most_attributes, attributes);
        }
        open.push_back(node->NextSibling());
        open.push_back(node->FirstChild());
    }
    FUZZ_REQUIRE(parts <= counted.parts);
    FUZZ_REQUIRE(most_attributes <= counted.most_attributes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    router();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::text_of(data, size);
    require_counted_parts(text);
    std::string parsed;
    try {
        const pvl::ParsedRequest request = pvl::parse_request(text);
        require_sound(request);
        parsed = pvl_test::describe(request);
        XMLRequestProcessor processor(text);
    } catch (const std::logic_error&) {
        parsed = "logic_error";
    } catch (const boost::bad_lexical_cast&) {
        parsed = "bad_lexical_cast";
    }

    const auto nul = text.find('\0');
    if (nul == std::string::npos) return 0;
    std::string before_nul;
    try {
        before_nul = pvl_test::describe(pvl::parse_request(text.substr(0, nul)));
    } catch (const std::logic_error&) {
        before_nul = "logic_error";
    } catch (const boost::bad_lexical_cast&) {
        before_nul = "bad_lexical_cast";
    }
    FUZZ_REQUIRE(parsed == before_nul);
    return 0;
}
