// Times whole runs of several commands, interleaved round by round so that
// drift in the machine's speed falls on all of them alike.
//
// Usage: spawn_timer ROUNDS OUTDIR -- LABEL PROGRAM [ARG...] -- LABEL PROGRAM [ARG...] ...
//
// Each command is run with OUTDIR/LABEL.pdf appended to its arguments. The
// first command is the reference. For each command it prints one line of
// tab-separated fields: the label, the median wall time in microseconds, the
// median over rounds of its time divided by the reference's in that round,
// and the peak resident set in KiB of the largest process of one run.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace {

struct Command {
    std::string label;
    std::vector<std::string> argv;
    std::vector<double> micros;
    std::vector<double> ratios;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<char*> argvOf(Command& command) {
    std::vector<char*> argv;
    for (std::string& arg : command.argv) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

// Runs the command once and returns its wall time in microseconds.
double runOnce(Command& command) {
    std::vector<char*> argv = argvOf(command);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "spawn_timer: cannot run %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "spawn_timer: %s failed\n", command.label.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double, std::micro>(end - start).count();
}

// The high-water mark of a process's resident set, from /proc.
long vmHwmKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// Runs the command once under ptrace and returns the largest peak resident
// set of it and of every process it starts, each read as the process exits.
// wait4's ru_maxrss cannot serve: it keeps the high-water mark of the image
// that exec replaced, which for a spawned child is this timer's own.
long peakRssKiB(Command& command) {
    std::vector<char*> argv = argvOf(command);
    const pid_t pid = fork();
    if (pid == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           PTRACE_O_EXITKILL | PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC | PTRACE_O_TRACEFORK |
               PTRACE_O_TRACEVFORK | PTRACE_O_TRACECLONE);
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    long peak = 0;
    for (pid_t stopped; (stopped = waitpid(-1, &status, __WALL)) > 0;) {
        if (!WIFSTOPPED(status)) continue;
        int signal = WSTOPSIG(status);
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            peak = std::max(peak, vmHwmKiB(stopped));
        }
        // Pass on real signals only, not the stops that tracing itself causes.
        if (signal == SIGTRAP || signal == SIGSTOP) signal = 0;
        ptrace(PTRACE_CONT, stopped, nullptr, signal);
    }
    return peak;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 6 || std::string(argv[3]) != "--") {
        std::fputs("usage: spawn_timer ROUNDS OUTDIR -- LABEL PROGRAM [ARG...] [-- ...]\n", stderr);
        return 2;
    }
    const long rounds = std::strtol(argv[1], nullptr, 10);
    const std::string outDir = argv[2];
    std::vector<Command> commands;
    for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) == "--") {
            commands.emplace_back();
        } else if (commands.back().label.empty()) {
            commands.back().label = argv[i];
        } else {
            commands.back().argv.emplace_back(argv[i]);
        }
    }
    for (Command& command : commands) {
        command.argv.push_back(outDir + "/" + command.label + ".pdf");
    }

    // Each round starts with the next command, so that none gains from its
    // place in the order.
    for (std::size_t round = 0; round < static_cast<std::size_t>(std::max(rounds, 1L)); ++round) {
        for (std::size_t i = 0; i < commands.size(); ++i) {
            Command& command = commands[(round + i) % commands.size()];
            command.micros.push_back(runOnce(command));
        }
        for (Command& command : commands) {
            command.ratios.push_back(command.micros.back() / commands.front().micros.back());
        }
    }
    for (Command& command : commands) {
        std::printf("%s\t%.0f\t%.3f\t%ld\n", command.label.c_str(), median(command.micros),
                    median(command.ratios), peakRssKiB(command));
    }
    return 0;
}
