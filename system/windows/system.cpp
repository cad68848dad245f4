#include "system/system.hpp"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

// The C runtime's own parse of the UTF-16 command line, which main's argv
// gives only in the system's ANSI code page.
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int glob,
                              void* startInfo);

std::span<const Argument> commandLine(int /*argc*/, char** /*argv*/) {
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    int startInfo = 0;
    if (__wgetmainargs(&count, &wide, &environment, 0, &startInfo) < 0) return {};
    const Argument* const args = wide;
    return {args, static_cast<std::size_t>(count)};
}

int openForWriting(Argument path) {
    // Binary mode: in text mode the C runtime would write each LF as CR LF.
    return _wopen(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}

long writeSome(int fd, std::string_view bytes) {
    const auto size = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1U << 30U));
    return _write(fd, bytes.data(), size);
}

int closeFile(int fd) {
    return _close(fd);
}

namespace {

// A piece of a line in UTF-16 at out, or only its length where out is null.
std::size_t toUtf16(const LinePiece& piece, wchar_t* out) {
    if (piece.argument != nullptr) {
        const std::size_t length = std::wcslen(piece.argument);
        if (out != nullptr) std::wmemcpy(out, piece.argument, length);
        return length;
    }
    return static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, piece.text.data(),
                                                        static_cast<int>(piece.text.size()), out,
                                                        out != nullptr ? INT_MAX : 0));
}

// A piece of a line in UTF-8 at out, or only its length where out is null.
// U+FFFD stands for an unpaired surrogate of an argument.
std::size_t toUtf8(const LinePiece& piece, char* out) {
    if (piece.argument == nullptr) {
        if (out != nullptr) piece.text.copy(out, piece.text.size());
        return piece.text.size();
    }
    return static_cast<std::size_t>(WideCharToMultiByte(
        CP_UTF8, 0, piece.argument, static_cast<int>(std::wcslen(piece.argument)), out,
        out != nullptr ? INT_MAX : 0, nullptr, nullptr));
}

// Converts the pieces into one buffer of the length they need, and writes it
// with one call of write.
template <typename Unit, typename Write>
void writeLine(std::span<const LinePiece> pieces, std::size_t (*convert)(const LinePiece&, Unit*),
               Write write) {
    std::size_t length = 0;
    for (const LinePiece& piece : pieces) length += convert(piece, nullptr);
    auto* line = static_cast<Unit*>(std::malloc(length * sizeof(Unit)));
    if (line == nullptr) return;
    std::size_t at = 0;
    for (const LinePiece& piece : pieces) at += convert(piece, line + at);
    write(line, at);
    std::free(line);
}

}  // namespace

void writeToStandardError(std::span<const LinePiece> pieces) {
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(handle, &mode)) {
        // A console shows bytes in its own code page, so it is given UTF-16,
        // with each argument exactly as it came.
        writeLine(pieces, toUtf16, [&](const wchar_t* line, std::size_t length) {
            (void)WriteConsoleW(handle, line, static_cast<DWORD>(length), &written, nullptr);
        });
        return;
    }
    // To a file or pipe, UTF-8 goes straight to the handle, so that the C
    // runtime's text mode adds no CR.
    writeLine(pieces, toUtf8, [&](const char* line, std::size_t length) {
        (void)WriteFile(handle, line, static_cast<DWORD>(length), &written, nullptr);
    });
}

std::string_view systemDescription(int error, std::span<char> text) {
    // The C runtime gives one generic text for every number it does not know,
    // the same it gives for -1, never an error number.
    std::array<char, 256> generic{};
    const bool known = strerror_s(text.data(), text.size(), error) == 0 &&
                       strerror_s(generic.data(), generic.size(), -1) == 0 &&
                       std::strcmp(text.data(), generic.data()) != 0;
    return known ? std::string_view(text.data()) : std::string_view();
}
