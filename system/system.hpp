#pragma once

// What brindlecast asks of the operating system. Each system has a folder of
// its own whose file answers these calls and whose native.hpp says how the
// system spells a name; the build picks the folder that fits.

#include "native.hpp"

#include <span>
#include <string_view>

// An argument exactly as the system passed it, so that the file opened is the
// one named even where the name has no UTF-8 form.
using Argument = const NativeChar*;

// The command line, the command name first. It also makes a write to a pipe
// that nobody reads fail with an error number, which is then reported like
// any other, instead of ending the process silently.
std::span<const Argument> commandLine(int argc, char** argv);

// The file calls, with the C library's errno on failure: opens the file at
// path for writing, creating it with mode 0644 less the umask or truncating
// it, and gives its descriptor or -1; writes some of the bytes and gives how
// many or -1; closes and gives 0 or -1.
int openForWriting(Argument path);
long writeSome(int fd, std::string_view bytes);
int closeFile(int fd);

// A piece of a line on standard error: UTF-8 text, or an argument, which the
// system shows as it shows names.
struct LinePiece {
    std::string_view text = {};
    Argument argument = nullptr;
};

// Writes the pieces, at most kMaxLinePieces of them, to standard error in a
// single call, so that a line shared with other writers stays whole. Whether
// they arrived is not reported.
constexpr std::size_t kMaxLinePieces = 8;
void writeToStandardError(std::span<const LinePiece> pieces);

// The C library's own description of an error number, copied into text, or an
// empty view where the library has no description for the number.
std::string_view systemDescription(int error, std::span<char> text);
