#pragma once

// Starts a program as a separate process, the way brindlecast's callers do.
// Each system has a file of its own for the calls.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct Launch {
    explicit Launch(std::vector<std::string> args) : argv(std::move(args)) {}

    std::vector<std::string> argv;  // UTF-8; argv[0] is the program to run
    std::string argv0;              // the name to give it instead, if any
    // What only Unix offers; the tests that set these skip elsewhere.
    unsigned umask = 022;
    std::optional<unsigned long long> fileSizeLimit;  // in bytes
    int closedPipe = -1;      // a descriptor to make a pipe whose reader has gone
    std::vector<int> closed;  // standard streams to start it without
    // Seconds after which a run that has not ended is killed, with all it
    // started, and reported as kKilledStillRunning; none if zero.
    unsigned timeLimit = 0;
};

// The status of a run killed at its time limit, which no exit status or
// signal gives.
constexpr int kKilledStillRunning = -1;

// The files that a process reads its standard input from and writes its
// standard output and error to.
struct Streams {
    std::filesystem::path in, out, err;
};

// Runs the command in dir with its standard streams on these files, and gives
// its exit status, 128 plus the number of the signal that ended it, or
// kKilledStillRunning.
int runProcess(const Launch& launch, const std::filesystem::path& dir, const Streams& streams);

// "Linux", "Darwin" or "Windows": the system the tests run on.
std::string systemName();

// Whether the tests run with the rights to ignore permission bits.
bool privileged();
