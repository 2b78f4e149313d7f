// A remote request line becomes a transaction's fields, and its reply envelope stays XML whatever
// the line held.

#include <qvagent/Transaction.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base64.h"
#include "tests/fuzz/checks.h"

namespace {

// The request's words after the family and the guid, joined again.
std::string joined_parameters(const Transaction& transaction) {
    std::string joined;
    std::string parameter;
    for (int index = 0; transaction.getRequestParam(index, parameter); ++index) {
        if (index > 0) joined += ':';
        joined += parameter;
    }
    return joined;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line = fuzz::text_of(data, size);
    Transaction transaction(line, false);

    // A line of too many parameters is refused whole: it gets no field.
    if (static_cast<std::size_t>(std::count(line.begin(), line.end(), ':')) >
        Transaction::max_request_params + 1) {
        std::string ignored;
        FUZZ_REQUIRE(transaction.getMethod().empty() && transaction.getGuid().empty());
        FUZZ_REQUIRE(!transaction.getRequestParam(0, ignored));
        FUZZ_REQUIRE(transaction.getCallbackUrl().empty() && transaction.getAuthInfo().empty());
        return 0;
    }

    // The fields are the line's words: nothing is lost and nothing made up.
    const auto first = line.find(':');
    const auto second = first == std::string::npos ? first : line.find(':', first + 1);
    FUZZ_REQUIRE(transaction.getMethod() == line.substr(0, first == std::string::npos ? 0 : first));
    if (second == std::string::npos) {
        FUZZ_REQUIRE(transaction.getGuid().empty());
        FUZZ_REQUIRE(transaction.getBody().empty());
    } else {
        FUZZ_REQUIRE(transaction.getGuid() == line.substr(first + 1, second - first - 1));
        FUZZ_REQUIRE(joined_parameters(transaction) == line.substr(second + 1));
    }

    std::string last;
    std::string before_last;
    if (transaction.getRequestParam(2, last)) {
        int count = 0;
        for (std::string ignored; transaction.getRequestParam(count, ignored);) ++count;
        transaction.getRequestParam(count - 1, last);
        transaction.getRequestParam(count - 2, before_last);
        FUZZ_REQUIRE(transaction.getCallbackUrl() == base64_decode(last));
        FUZZ_REQUIRE(transaction.getAuthInfo() == base64_decode(before_last));
    } else {
        FUZZ_REQUIRE(transaction.getCallbackUrl().empty());
        FUZZ_REQUIRE(transaction.getAuthInfo().empty());
    }

    // The envelope carries the guid and an answer that repeats the request's own words.
    transaction.setCode(CODE_OK);
    transaction.addResponseParam(transaction.getBody());
    fuzz::require_well_formed(transaction.getResponse(), "the reply envelope");
    return 0;
}
