/*
 * Builds a list of named actions, each of which puts one kind of entry at a path chosen later.
 */
#include "tests/support/planted_entries.h"

#include <sys/stat.h>
#include <unistd.h>

std::vector<planted_entry> planted_entries(const std::string& victim, const std::string& missing) {
    // The lambdas hold copies of the paths, so they outlive the arguments. Each call needs a free
    // name: these system calls fail on an existing one.
    return {
        {"link to a file",
         [victim](const std::string& at) { return symlink(victim.c_str(), at.c_str()); }},
        {"link to nothing",
         [missing](const std::string& at) { return symlink(missing.c_str(), at.c_str()); }},
        {"second name",
         [victim](const std::string& at) { return link(victim.c_str(), at.c_str()); }},
        {"pipe", [](const std::string& at) { return mkfifo(at.c_str(), 0666); }},
        {"folder", [](const std::string& at) { return mkdir(at.c_str(), 0755); }},
    };
}
