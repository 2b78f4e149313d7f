#include "tests/fuzz/checks.h"

#include <cstdio>
#include <cstdlib>

#include "tests/support/well_formed_xml.h"

namespace fuzz {

void fail(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

void require_well_formed(const std::string& text, const char* what) {
    const auto result = is_well_formed_xml(text);
    if (!result) {
        std::fprintf(stderr, "%s: %s\n", what, result.message());
        std::abort();
    }
    // Some replies carry a whole document of their own in a CDATA section, which ends at the
    // first "]]>": that document must hold too.
    static const std::string opening = "<![CDATA[<?xml";
    for (auto start = text.find(opening); start != std::string::npos;
         start = text.find(opening, start + 1)) {
        const auto content = start + opening.size() - 5;
        const auto end = text.find("]]>", content);
        FUZZ_REQUIRE(end != std::string::npos);
        require_well_formed(text.substr(content, end - content), "a carried document");
    }
}

}  // namespace fuzz
