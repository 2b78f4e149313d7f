// A host of the shared library that sees only its installed headers, as an integrator's does:
// `library_host LOG_FILE` names the log file, starts up as a daemon and has one record written.

#include <qvagent/qvagent.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Log::log_file_pattern = argv[1];
    if (daemonize() != 0) return 1;
    // A local request without a transaction: the daemon's first record, an error.
    LocalHandler("pvl").execute(nullptr);
    return 0;
}
