// qvagentd: the stand-in host of the agent library. Each word is one call of an entry point;
// the host listens on nothing and decides nothing of its own.

#include <qvagent/qvagent.h>

#include <cstdio>
#include <exception>
#include <string_view>

#include "serve.h"
#include "words.h"

namespace {

struct word {
    std::string_view name;
    std::string_view synopsis;
    std::string_view help;
    int (*run)(const arguments&);
};

int serve_word(const arguments& args) {
    if (args.empty()) return serve(false);
    if (args.size() == 1 && args[0] == "--daemon") return serve(true);
    throw usage_error("serve takes nothing but --daemon");
}

const word words[] = {
    {"serve", "serve [--daemon]",
     "Hand each line of standard input to the agent as a remote request; the replies go to\n"
     "      their callback URLs. At end of input or on SIGTERM, wait for the requests in flight\n"
     "      to be answered and exit 0. --daemon first lifts the core-dump limit, detaches and\n"
     "      writes the pid file.",
     serve_word},
    {"local", "local FAMILY PARAM...",
     "Run a local request of FAMILY (pvl, fs or sys) with the PARAMs and print its answer.\n"
     "      The auth info (user:password) comes from the environment variable QVAGENT_AUTH.\n"
     "      Exits 1 when the request fails (code 1) or gets no code (255).",
     local_word},
    {"upload", "upload",
     "Write a multipart upload into the shares, as a CGI program gets it: the body on standard\n"
     "      input, its CONTENT_TYPE (with the boundary) and CONTENT_LENGTH in the environment.\n"
     "      It learns no outcome: look at the shares or the log.",
     upload_word},
    {"validate", "validate HASH TIMESTAMP EXTRA",
     "Check a local request: print the user whose local session proves it, where HASH is the\n"
     "      MD5 (lower-case hex) of the session's token, EXTRA and TIMESTAMP (hex). Exits 1 when\n"
     "      no session proves it; a request is proven once.",
     validate_word},
    {"discovery", "discovery", "Print the device's discovery answer (one line of JSON).",
     discovery_word},
    {"description", "description", "Print the device's UPnP device description.", description_word},
    {"origin", "origin", "Print the web origin that local access allows.", origin_word},
    {"start-server", "start-server", "Run the agent's server start script.", start_server_word},
};

void print_help() {
    std::printf("usage: qvagentd WORD [ARGUMENT...]\n\n");
    for (const word& one : words) {
        std::printf("  %.*s\n      %.*s\n", static_cast<int>(one.synopsis.size()),
                    one.synopsis.data(), static_cast<int>(one.help.size()), one.help.data());
    }
    std::printf("\n  --help     show this text\n  --version  show the agent's version\n");
}

const word* find_word(std::string_view name) {
    for (const word& one : words) {
        if (one.name == name) return &one;
    }
    return nullptr;
}

int refuse(std::string_view what) {
    std::fprintf(stderr, "qvagentd: %.*s (try qvagentd --help)\n", static_cast<int>(what.size()),
                 what.data());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return refuse("a word is missing");
    const std::string_view name = argv[1];
    if (name == "--help" && argc == 2) {
        print_help();
        return 0;
    }
    if (name == "--version" && argc == 2) {
        std::printf("qvagentd %s\n", HVS::get_build_version().c_str());
        return 0;
    }
    const word* chosen = find_word(name);
    if (!chosen) return refuse("unknown word " + std::string(name));
    try {
        return chosen->run(arguments(argv + 2, argv + argc));
    } catch (const usage_error& wrong) {
        return refuse(std::string(chosen->synopsis) + ": " + wrong.what());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "qvagentd: %s failed: %s\n", argv[1], failure.what());
        return 1;
    }
}
