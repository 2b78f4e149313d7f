// The words of the local side: a request run at once, an upload, the check of a local request.

#include <qvagent/qvagent.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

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
