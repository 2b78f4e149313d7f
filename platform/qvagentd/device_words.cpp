// The words that ask the device about itself on behalf of the local network.

#include <qvagent/qvagent.h>

#include <iostream>

#include "words.h"

namespace {

void expect_nothing(const arguments& args) {
    if (!args.empty()) throw usage_error("this word takes no arguments");
}

}  // namespace

void print_answer(const std::string& text) {
    std::cout << text;
    if (!text.empty() && text.back() != '\n') std::cout << '\n';
    std::cout.flush();
}

int discovery_word(const arguments& args) {
    expect_nothing(args);
    print_answer(HVS::get_discovery_responce());
    return 0;
}

int description_word(const arguments& args) {
    expect_nothing(args);
    print_answer(HVS::nas_service_info());
    return 0;
}

int origin_word(const arguments& args) {
    expect_nothing(args);
    print_answer(HVS::get_porvik_allowed_origin());
    return 0;
}

int start_server_word(const arguments& args) {
    expect_nothing(args);
    HVS::start_nas_service();
    return 0;
}
