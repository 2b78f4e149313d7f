/*
 * Lays out a router folder with an external command and then lets tests run programs in it and
 * read or change its files. Child processes find the folder through QVAGENT_ROOT and the tools
 * through PATH, so the constructor sets both before it runs anything. The const methods keep no
 * state in the object: their effects live in files under the root and in nvram. Clean-up is shared
 * by the destructor and the constructor's failure path.
 */
#include "tests/support/scratch_router.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/nvram/nvram.h"

extern char** environ;

namespace {

// The value is copied because a later setenv may invalidate the pointer from getenv. An unset
// variable gives nullopt, an empty one an empty string, and restore relies on that difference.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
}

// The volume lines admit only letters, digits, "_" and "/" in a mount path.
bool safe_for_mounts(const std::string& path) {
    // Empty text is refused too, so an empty TMPDIR falls back to /tmp. So does /var/tmp-1,
    // because of its hyphen.
    return !path.empty() && path.find_first_not_of(
                                "abcdefghijklmnopqrstuvwxyz"
                                "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_/") == std::string::npos;
}

std::string make_folder() {
    const std::optional<std::string> tmp = environment("TMPDIR");
    // The name added here uses underscores, since a hyphen would break the same rule for the whole
    // path.
    std::string pattern =
        (tmp && safe_for_mounts(*tmp) ? *tmp : std::string("/tmp")) + "/qvagent_router_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Text is appended, so a caller that wants a fresh file must remove the old one first. The stream
// is closed before the check so that a failed flush is reported as well.
void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << text;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

// The old values are read in the initializer list, before the body overwrites them.
ScratchRouter::ScratchRouter()
    : root_(make_folder()), old_root_(environment("QVAGENT_ROOT")), old_path_(environment("PATH")) {
    const std::string source = QVAGENT_SOURCE_DIR;
    setenv("QVAGENT_ROOT", root_.c_str(), 1);
    const std::string path = root_ + "/bin:" + source +
                             "/platform/router/bin:" + QVAGENT_TOOLS_DIR + ":" +
                             old_path_.value_or("/bin:/usr/bin");
    setenv("PATH", path.c_str(), 1);
    const run_result made = run({source + "/platform/router/make-scratch-router", root_});
    // A destructor does not run for an object whose constructor throws, so the environment and the
    // folder must be put right here.
    if (made.status != 0) {
        tear_down();
        throw std::runtime_error("make-scratch-router failed in " + root_);
    }
}

ScratchRouter::~ScratchRouter() { tear_down(); }

// The error code keeps a failed removal from throwing, which matters when this runs inside the
// destructor.
void ScratchRouter::tear_down() {
    restore("QVAGENT_ROOT", old_root_);
    restore("PATH", old_path_);
    boost::system::error_code ignored;
    boost::filesystem::remove_all(root_, ignored);
}

std::string ScratchRouter::volume(int index) const {
    return path(index == 0 ? "mnt/sda1" : "mnt/sdb1");
}

std::optional<std::string> ScratchRouter::nvram(const std::string& key) const {
    const char* value = nvram_get(key.c_str());
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void ScratchRouter::set_nvram(const std::string& key, const std::string& value) const {
    // The commit is tried only after the set succeeded; a failure of either one throws.
    if (nvram_set(key.c_str(), value.c_str()) != 0 || nvram_commit() != 0) {
        throw std::runtime_error("cannot set nvram " + key);
    }
}

// The child's standard output goes into a pipe that is read to its end before the child is waited
// for. In the other order, a child that fills the pipe would block forever.
ScratchRouter::run_result ScratchRouter::run(const std::vector<std::string>& argv) const {
    int ends[2];
    // Close-on-exec keeps both pipe ends out of the new program; the copy made on descriptor 1
    // does not carry the flag.
    if (pipe2(ends, O_CLOEXEC) != 0) return {-1, ""};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    std::vector<char*> args;
    for (const auto& argument : argv) args.push_back(const_cast<char*>(argument.c_str()));
    // The argument array must end in a null pointer. Its other pointers refer to the strings in
    // argv, which outlive the call.
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a write end, read would never report the end of the output.
    close(ends[1]);
    std::string output;
    char piece[4096];
    ssize_t n = 0;
    // Zero means the end of output. An interrupted read is tried again, and another error ends the
    // loop with what has been gathered.
    while (spawned == 0 && (n = read(ends[0], piece, sizeof piece)) != 0) {
        if (n > 0) output.append(piece, static_cast<std::string::size_type>(n));
        if (n < 0 && errno != EINTR) break;
    }
    close(ends[0]);
    int status = -1;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid) return {-1, output};
    // This is the raw wait status, so a program that exits with code 1 gives 256, not 1.
    return {status, output};
}

void ScratchRouter::replace_tool(const std::string& name, const std::string& body) const {
    const std::string tool = path("bin/" + name);
    // Without the removal, write_file would add the new script to the end of the old one.
    std::remove(tool.c_str());
    write_file(tool, "#!/bin/sh\n" + body + "\n");
    if (chmod(tool.c_str(), 0755) != 0) throw std::runtime_error("cannot chmod " + tool);
}

void ScratchRouter::count_runs_of(const std::string& name) const {
    replace_tool(name, "echo run >>\"$QVAGENT_ROOT/router/" + name + ".runs\"\nexec \"" +
                           std::string(QVAGENT_SOURCE_DIR) + "/platform/router/bin/" + name +
                           "\" \"$@\"\n");
}

// One line is written for each run, so the line breaks are the count; a file not yet written gives
// 0.
std::size_t ScratchRouter::runs_of(const std::string& name) const {
    const std::string runs = state(name + ".runs");
    return static_cast<std::size_t>(std::count(runs.begin(), runs.end(), '\n'));
}

// A second call with the same name adds another line and keeps the earlier pid.
void ScratchRouter::add_process(const std::string& name, pid_t pid) const {
    write_file(path("router/pids/" + name), std::to_string(pid) + "\n");
}

std::string ScratchRouter::state(const std::string& name) const {
    std::ifstream in(path("router/" + name), std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened inserts nothing, which leaves the text empty.
    text << in.rdbuf();
    return text.str();
}
