#pragma once

// What brindlecast asks of the operating system. Each system has a file of
// its own that answers these calls, and the build picks the one that fits.

#include <span>
#include <string_view>

// The outcome of a whole-file write: the step that failed ("open", "write" or
// "close") and its error number, or no step at all on success.
struct WriteResult {
    const char* failedStep = nullptr;
    int error = 0;
};

// The command line as UTF-8 strings, the command name first. It also makes a
// write to a pipe that nobody reads fail with an error number, which is then
// reported like any other, instead of ending the process silently.
std::span<char* const> commandLine(int argc, char** argv);

// Creates the file at path, or truncates it, with mode 0644 less the umask,
// writes every byte to it and closes it, reporting the first step that failed.
WriteResult writeWholeFile(const char* path, std::string_view bytes);

// Writes the pieces to standard error in a single call, so that a line shared
// with other writers stays whole. Whether they arrived is not reported.
void writeToStandardError(std::span<const std::string_view> pieces);

// The C library's own description of an error number, copied into text, or an
// empty view where the library has no description for the number.
std::string_view systemDescription(int error, std::span<char> text);
