// A host that loads the agent through a plug-in, has one request answered, and unloads the
// plug-in again while the agent's workers are idle: `unload_host PLUGIN`, the request on
// standard input. Exits 3, or 1 when the plug-in cannot be loaded or closed.

#include <dlfcn.h>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    void* plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    using answer = void (*)(const char*);
    const auto answer_request = reinterpret_cast<answer>(dlsym(plugin, "answer_request"));
    std::string line;
    if (answer_request == nullptr || !std::getline(std::cin, line)) return 1;
    answer_request(line.c_str());
    return dlclose(plugin) == 0 ? 3 : 1;
}
