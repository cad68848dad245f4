#include "system/system.hpp"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>
#include <array>
#include <csignal>
#include <cstring>

namespace {

#if defined(__GLIBC__)
// g++ always asks glibc for the GNU strerror_r, which answers "Unknown error
// N" for a number it does not know. glibc exports the XSI form, which fails
// for such a number as on BSD and macOS, under this name on every version.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): glibc's name.
extern "C" int __xpg_strerror_r(int error, char* text, std::size_t size) noexcept;
int xsiStrerror(int error, char* text, std::size_t size) {
    return __xpg_strerror_r(error, text, size);  // NOLINT(bugprone-reserved-identifier)
}
#else
int xsiStrerror(int error, char* text, std::size_t size) {
    return strerror_r(error, text, size);
}
#endif

}  // namespace

std::span<const Argument> commandLine(int argc, char** argv) {
    // A write to a pipe whose reader has gone then fails with EPIPE.
    (void)std::signal(SIGPIPE, SIG_IGN);
    const Argument* const args = argv;
    return {args, static_cast<std::size_t>(argc)};
}

int openForWriting(Argument path) {
    return open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

long writeSome(int fd, std::string_view bytes) {
    return write(fd, bytes.data(), bytes.size());
}

int closeFile(int fd) {
    return close(fd);
}

void writeToStandardError(std::span<const LinePiece> pieces) {
    // printLine, the one formatter, keeps a line within kMaxLinePieces.
    std::array<iovec, kMaxLinePieces> parts{};
    std::size_t count = 0;
    for (const LinePiece& piece : pieces) {
        const std::string_view text =
            piece.argument != nullptr ? std::string_view(piece.argument) : piece.text;
        parts[count++] = {const_cast<char*>(text.data()), text.size()};
    }
    (void)writev(STDERR_FILENO, parts.data(), static_cast<int>(count));
}

std::string_view systemDescription(int error, std::span<char> text) {
    // musl's strerror_r succeeds with one generic text for every number it
    // does not know, so that text, which it also gives for -1, never an error
    // number, marks such a number.
    std::array<char, 256> generic{};
    const bool known = xsiStrerror(error, text.data(), text.size()) == 0 &&
                       (xsiStrerror(-1, generic.data(), generic.size()) != 0 ||
                        std::strcmp(text.data(), generic.data()) != 0);
    return known ? std::string_view(text.data()) : std::string_view();
}
