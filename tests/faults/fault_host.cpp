// The host that the fault sweep runs under the fault shim: it runs one operation with the shim
// armed, then shows whether the process is still sound.
//
//   fault_host local FAMILY PARAM...   a local request (auth info from QVAGENT_AUTH)
//   fault_host upload                  a multipart body on standard input (CONTENT_TYPE and
//                                      CONTENT_LENGTH from the environment)
//   fault_host validate HASH TIMESTAMP EXTRA
//
// Prints "code N" (the transaction's code; "code -" when the entry point has none, "code
// exception" when an exception left it) and the answer. Then, unarmed: exits 3 when a descriptor
// opened during the operation is still open, and 4 when a following request is not answered as
// before it (a session check after it must not block on a lock left taken).

#include <dirent.h>
#include <dlfcn.h>
#include <qvagent/qvagent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <set>
#include <string>

namespace {

using arm_function = void (*)(int);

// Arms the shim, when it is loaded, and tells the sweep's stand-ins for the router's tools (which
// count their runs only while QVAGENT_FAULT_ARMED is set).
void arm(int on) {
    static const auto shim = reinterpret_cast<arm_function>(dlsym(RTLD_DEFAULT, "fault_shim_arm"));
    if (on) {
        setenv("QVAGENT_FAULT_ARMED", "1", 1);
    } else {
        unsetenv("QVAGENT_FAULT_ARMED");
    }
    if (shim) shim(on);
}

std::set<std::string> open_descriptors() {
    std::set<std::string> found;
    DIR* folder = opendir("/proc/self/fd");
    if (!folder) return found;
    const int own = dirfd(folder);
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
        found.insert(entry->d_name);
    }
    closedir(folder);
    return found;
}

std::shared_ptr<Transaction> local_request(char** first, char** end) {
    auto transaction = std::make_shared<Transaction>("", true);
    for (char** param = first; param != end; ++param) transaction->addRequestParam(*param);
    if (const char* auth = std::getenv("QVAGENT_AUTH")) transaction->setAuthInfo(auth);
    return transaction;
}

// A request that reaches the whole pipeline but runs no tool, so that it costs little.
std::string small_request(int& code) {
    char zero[] = "0";
    char document[] =
        R"(<r xmlns:xs="urn:pvl" src="host" dst="device"><xs:transaction id="t1">)"
        R"(<xs:get id="c1" resource-id="aggregate" resource-type="aggregate_collection"/>)"
        R"(</xs:transaction></r>)";
    char* params[] = {zero, document};
    auto transaction = local_request(params, params + 2);
    const std::string answer = LocalHandler("pvl").execute(transaction);
    code = transaction->getCode();
    return answer;
}

int run_operation(int argc, char** argv) {
    const std::string word = argv[1];
    if (word == "local" && argc >= 3) {
        auto transaction = local_request(argv + 3, argv + argc);
        arm(1);
        const std::string answer = LocalHandler(argv[2]).execute(transaction);
        arm(0);
        std::printf("code %d\n%s\n", static_cast<int>(transaction->getCode()), answer.c_str());
        return 0;
    }
    if (word == "upload" && argc == 2) {
        const char* type = std::getenv("CONTENT_TYPE");
        const char* length = std::getenv("CONTENT_LENGTH");
        if (!type || !length) return 2;
        arm(1);
        upload_from_stdin(type, std::atoll(length));
        arm(0);
        std::printf("code -\n");
        return 0;
    }
    if (word == "validate" && argc == 5) {
        arm(1);
        const std::string user = Token::ValidateToken(argv[2], argv[3], argv[4]);
        arm(0);
        std::printf("code -\n%s\n", user.c_str());
        return 0;
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    // The shim is loaded; the router's tools must run without it.
    unsetenv("LD_PRELOAD");
    // Once before, so that what the library sets up at its first use is not part of the sweep.
    int code = 0;
    const std::string before = small_request(code);
    const std::set<std::string> held = open_descriptors();

    int usage = 0;
    try {
        usage = run_operation(argc, argv);
    } catch (const std::exception& failure) {
        // A local request's exception reaches its host: the request failed, and said so.
        arm(0);
        std::printf("code exception\n%s\n", failure.what());
    }
    if (usage != 0) {
        std::fprintf(stderr, "usage: fault_host local FAMILY PARAM... | upload | validate H T E\n");
        return usage;
    }
    std::fflush(stdout);

    for (const std::string& fd : open_descriptors()) {
        if (held.count(fd) == 0) {
            std::fprintf(stderr, "fault_host: descriptor %s left open\n", fd.c_str());
            return 3;
        }
    }
    const std::string after = small_request(code);
    if (code != CODE_OK || after != before) {
        std::fprintf(stderr, "fault_host: the next request was not served (code %d)\n", code);
        return 4;
    }
    Token::ValidateToken(std::string(32, '0'), "1", "");
    return 0;
}
