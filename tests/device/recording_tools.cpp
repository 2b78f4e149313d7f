#include "recording_tools.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// Single quotes around a path of our own scratch folder (which holds none).
std::string quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

RecordingTools::RecordingTools() : old_path_(getenv("PATH") ? getenv("PATH") : "") {
    if (mkdir((root_ / "bin").c_str(), 0755) != 0) throw std::runtime_error("cannot make bin");
    setenv("PATH", (root_ / "bin:" + old_path_).c_str(), 1);
}

RecordingTools::~RecordingTools() { setenv("PATH", old_path_.c_str(), 1); }

void RecordingTools::tool(const std::string& name, const std::string& output, int exit_status) {
    write_file(root_ / (name + ".out"), output);
    // Each run is its fields ended by NUL, then a record separator, so any argument survives.
    const std::string script = root_ / ("bin/" + name);
    write_file(script, "#!/bin/sh\n{ printf '%s\\0' " + name + " \"$@\"; printf '\\036'; } >> " +
                           quoted(root_ / "runs") + "\ncat " + quoted(root_ / (name + ".out")) +
                           "\nexit " + std::to_string(exit_status) + "\n");
    if (chmod(script.c_str(), 0755) != 0) throw std::runtime_error("cannot chmod " + script);
}

std::vector<std::vector<std::string>> RecordingTools::runs() const {
    std::ifstream in(root_ / "runs", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::vector<std::string>> all;
    std::vector<std::string> run;
    std::string field;
    for (const char c : text) {
        if (c == '\0') {
            run.push_back(field);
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
