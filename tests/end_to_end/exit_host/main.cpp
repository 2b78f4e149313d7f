// A host of the shared library, as an integrator writes one, that ends while the requests it
// handed over are still at work: `exit_host return|exit-from-thread`.
//
// Each line of standard input is a remote request, handed over at once; a line "go" ends the
// reading. Then main returns 3, or another thread calls exit(3) while main waits.

#include <qvagent/qvagent.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string mode = argv[1];
    if (mode != "return" && mode != "exit-from-thread") return 2;
    for (std::string line; std::getline(std::cin, line) && line != "go";) {
        Handler().execute(std::make_shared<Transaction>(line, false));
    }
    if (mode == "exit-from-thread") {
        std::thread([] { std::exit(3); }).detach();
        for (;;) pause();
    }
    return 3;
}
