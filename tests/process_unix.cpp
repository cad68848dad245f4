#include "process.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <system_error>

namespace fs = std::filesystem;

int runProcess(const Launch& launch, const fs::path& dir, const Streams& streams) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& arg : launch.argv) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        const rlim_t size = launch.fileSizeLimit ? *launch.fileSizeLimit : RLIM_INFINITY;
        const rlimit limit{size, size};
        if (chdir(dir.c_str()) != 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
        // Past the size limit a write then fails with EFBIG instead of the
        // process being killed.
        signal(SIGXFSZ, SIG_IGN);
        umask(launch.umask);
        dup2(open(streams.in.c_str(), O_RDONLY), 0);
        dup2(open(streams.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        dup2(open(streams.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        if (launch.closedPipe >= 0) {
            std::array<int, 2> ends{};
            if (pipe(ends.data()) != 0) _exit(125);
            close(ends[0]);
            dup2(ends[1], launch.closedPipe);
        }
        for (const int fd : launch.closed) close(fd);
        // A group of its own, so that a run killed at its time limit takes
        // with it what it started, such as strace's tracee.
        if (launch.timeLimit != 0) setpgid(0, 0);
        if (!launch.argv0.empty()) argv[0] = const_cast<char*>(launch.argv0.c_str());
        execvp(launch.argv[0].c_str(), argv.data());
        _exit(127);
    }
    // A run that never started must not read as a status of the program.
    if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (launch.timeLimit != 0) setpgid(pid, pid);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(launch.timeLimit);
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, launch.timeLimit != 0 ? WNOHANG : 0)) == 0) {
        if (Clock::now() >= deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return kKilledStillRunning;
        }
        usleep(10000);
    }
    if (ended != pid) throw std::system_error(errno, std::generic_category(), "waitpid");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string systemName() {
    utsname system{};
    return uname(&system) == 0 ? system.sysname : "";
}

bool privileged() {
    return geteuid() == 0;
}
