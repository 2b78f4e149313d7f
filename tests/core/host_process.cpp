#include "tests/core/host_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/support/own_program.h"

bool HostRun::exited_with(int code) const {
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

HostRun run_host(const std::string& program, const std::vector<std::string>& args,
                 const std::string& output_file) {
    std::vector<std::string> words = own_program_command(program, args);
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    HostRun run{pid, -1, {}};
    if (pid > 0) waitpid(pid, &run.status, 0);
    run.output = read_file(output_file);
    return run;
}

HostRun run_core_host(const std::vector<std::string>& args, const std::string& output_file) {
    return run_host(CORE_HOST, args, output_file);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
