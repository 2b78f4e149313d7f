// The words of the local side: a request run at once, an upload, the check of a local request.

#include <qvagent/qvagent.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "words.h"

int local_word(const arguments& args) {
    if (args.empty()) throw usage_error("local needs a command family");
    const std::string& family = args.front();
    auto transaction = std::make_shared<Transaction>("", true);
    for (auto param = args.begin() + 1; param != args.end(); ++param) {
        transaction->addRequestParam(*param);
    }
    // From the environment, so that no password shows in the process list.
    if (const char* auth = std::getenv("QVAGENT_AUTH")) transaction->setAuthInfo(auth);
    print_answer(LocalHandler(family).execute(transaction));
    const ETransactionCode code = transaction->getCode();
    if (code == CODE_FAILED || code == CODE_UNDEFINED) {
        std::fprintf(stderr, "qvagentd: the %s request failed with code %d\n", family.c_str(),
                     static_cast<int>(code));
        return 1;
    }
    return 0;
}

namespace {

// A CGI program's CONTENT_LENGTH: decimal digits only.
std::optional<int64_t> byte_count(const char* text) {
    int64_t count = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, failure] = std::from_chars(text, end, count);
    if (text == end || *text == '-' || failure != std::errc() || stop != end) return std::nullopt;
    return count;
}

}  // namespace

int upload_word(const arguments& args) {
    if (!args.empty()) throw usage_error("upload takes its body on standard input, nothing else");
    const char* type = std::getenv("CONTENT_TYPE");
    if (!type || !*type) throw usage_error("CONTENT_TYPE is not set");
    const char* length = std::getenv("CONTENT_LENGTH");
    const std::optional<int64_t> bytes = length ? byte_count(length) : std::nullopt;
    if (!bytes) throw usage_error("CONTENT_LENGTH is no byte count");
    upload_from_stdin(type, *bytes);
    return 0;
}

int validate_word(const arguments& args) {
    if (args.size() != 3)
        throw usage_error("validate needs a hash, a timestamp and a further text");
    const std::string user = Token::ValidateToken(args[0], args[1], args[2]);
    if (user.empty()) {
        std::fprintf(stderr, "qvagentd: no local session proves this request\n");
        return 1;
    }
    print_answer(user);
    return 0;
}
