#include "system/system.hpp"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace {

// Windows limits a command line, and so every name on it, to 32767 UTF-16
// units; each takes at most three bytes in UTF-8.
constexpr std::size_t kMaxUnits = 32767;
std::array<char, kMaxUnits * 3 + 1> utf8Storage;
std::array<char*, kMaxUnits / 2 + 1> utf8Arguments;
std::array<wchar_t, kMaxUnits + 1> widePath;
std::array<char, kMaxUnits * 3 + 8> lineStorage;

}  // namespace

// The C runtime's own parse of the UTF-16 command line, which main's argv
// gives only in the system's ANSI code page.
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int glob,
                              void* startInfo);

std::span<char* const> commandLine(int /*argc*/, char** /*argv*/) {
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    int startInfo = 0;
    if (__wgetmainargs(&count, &wide, &environment, 0, &startInfo) < 0) return {};
    std::size_t used = 0;
    for (int i = 0; i < count && static_cast<std::size_t>(i) < utf8Arguments.size(); ++i) {
        const int length =
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, &utf8Storage[used],
                                static_cast<int>(utf8Storage.size() - used), nullptr, nullptr);
        utf8Arguments[static_cast<std::size_t>(i)] = &utf8Storage[used];
        used += static_cast<std::size_t>(std::max(length, 1));
    }
    return {utf8Arguments.data(), static_cast<std::size_t>(count)};
}

int openForWriting(const char* path) {
    if (MultiByteToWideChar(CP_UTF8, 0, path, -1, widePath.data(),
                            static_cast<int>(widePath.size())) == 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // Binary mode: in text mode the C runtime would write each LF as CR LF.
    return _wopen(widePath.data(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY,
                  _S_IREAD | _S_IWRITE);
}

long writeSome(int fd, std::string_view bytes) {
    const auto size = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1U << 30U));
    return _write(fd, bytes.data(), size);
}

int closeFile(int fd) {
    return _close(fd);
}

void writeToStandardError(std::span<const std::string_view> pieces) {
    // Straight to the handle, so that the C runtime's text mode adds no CR.
    std::size_t length = 0;
    for (const std::string_view piece : pieces) {
        length += piece.copy(&lineStorage[length], lineStorage.size() - length);
    }
    DWORD written = 0;
    (void)WriteFile(GetStdHandle(STD_ERROR_HANDLE), lineStorage.data(), static_cast<DWORD>(length),
                    &written, nullptr);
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
