// A PVL request document of any content gives parameter objects that each hold what their
// operation needs, or one of the documented exceptions; what follows a NUL is never read.

#include <boost/lexical_cast.hpp>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "pvl/XMLRequestProcessor.h"
#include "pvl/command_model.h"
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    router();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::text_of(data, size);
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
