#include "tests/device/tool_bench.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

ToolBench::ToolBench() {
    const char* path = std::getenv("PATH");
    old_path = path ? path : "";
    boost::filesystem::create_directories(root / "tools");
    setenv("PATH", (root / "tools:" + old_path).c_str(), 1);
}

ToolBench::~ToolBench() { setenv("PATH", old_path.c_str(), 1); }

void ToolBench::write(const std::string& relative, const std::string& text) const {
    const boost::filesystem::path file = root / relative;
    boost::filesystem::create_directories(file.parent_path());
    std::ofstream out(file.string(), std::ios::binary);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

std::string ToolBench::read(const std::string& relative) const {
    std::ifstream in(root / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void ToolBench::script(const std::string& relative, const std::string& body) const {
    write(relative, "#!/bin/sh\n" + body + "\n");
    if (chmod((root / relative).c_str(), 0755) != 0) throw std::runtime_error("chmod " + relative);
}

void ToolBench::install(const std::string& name, const std::string& body) {
    script("tools/" + name, body);
}

void ToolBench::prints(const std::string& name, const std::string& text) {
    write("tools/" + name + ".out", text);
    install(name, "cat '" + (root / "tools/" + name + ".out") + "'");
}
