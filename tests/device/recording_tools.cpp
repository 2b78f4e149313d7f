/*
 * Installs shell scripts as made-up tools and reads back the one log they share. A script appends
 * its name and arguments to "runs", prints its prepared output and exits with the chosen status;
 * the readers parse that log afresh at each call.
 */
#include "tests/device/recording_tools.h"

void RecordingTools::tool(const std::string& name, const std::string& output, int exit_status) {
    // The text sits in a file that the script prints with cat, so it needs no shell quoting.
    bench_.write("tools/" + name + ".out", output);
    // Each run is its fields ended by NUL, then a record separator, so any argument survives.
    bench_.install(name, "{ printf '%s\\0' " + name + " \"$@\"; printf '\\036'; } >> '" +
                             bench_ / "runs" + "'\ncat '" + bench_ / ("tools/" + name + ".out") +
                             "'\nexit " + std::to_string(exit_status));
}

std::vector<std::vector<std::string>> RecordingTools::runs() const {
    std::vector<std::vector<std::string>> all;
    std::vector<std::string> run;
    std::string field;
    for (const char c : bench_.read("runs")) {
        if (c == '\0') {
            run.push_back(field);
            // An empty argument still ends in NUL, so it comes back as an empty field.
            field.clear();
        } else if (c == '\036') {
            all.push_back(run);
            run.clear();
        } else {
            field.push_back(c);
        }
    }
    return all;
}

std::vector<std::vector<std::string>> RecordingTools::runs_of(const std::string& name) const {
    std::vector<std::vector<std::string>> found;
    for (const auto& run : runs()) {
        if (!run.empty() && run.front() == name) found.push_back(run);
    }
    return found;
}
