#pragma once

// What brindlecast asks of the operating system. Each system has a file of
// its own that answers these calls, and the build picks the one that fits.

#include <span>
#include <string_view>

// The command line as UTF-8 strings, the command name first. It also makes a
// write to a pipe that nobody reads fail with an error number, which is then
// reported like any other, instead of ending the process silently.
std::span<char* const> commandLine(int argc, char** argv);

// The file calls, with the C library's errno on failure: opens the file at
// path (UTF-8) for writing, creating it with mode 0644 less the umask or
// truncating it, and gives its descriptor or -1; writes some of the bytes and
// gives how many or -1; closes and gives 0 or -1.
int openForWriting(const char* path);
long writeSome(int fd, std::string_view bytes);
int closeFile(int fd);

// Writes the pieces, at most kMaxLinePieces of them, to standard error in a
// single call, so that a line shared with other writers stays whole. Whether
// they arrived is not reported.
constexpr std::size_t kMaxLinePieces = 8;
void writeToStandardError(std::span<const std::string_view> pieces);

// The C library's own description of an error number, copied into text, or an
// empty view where the library has no description for the number.
std::string_view systemDescription(int error, std::span<char> text);
