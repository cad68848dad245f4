#include "process.hpp"

#include <windows.h>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// UTF-16 from UTF-8, which may also hold a lone surrogate encoded as any
// other code point is (WTF-8), so that a test can pass a name that is legal
// on NTFS but not valid UTF-16. The system's own conversion would replace it.
std::wstring wide(const std::string& utf8) {
    std::wstring text;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            point = point << 6 | (static_cast<unsigned char>(utf8.at(i + k)) & 0x3F);
        }
        if (point > 0xFFFF) {
            text.push_back(static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10)));
            point = 0xDC00 + (point & 0x3FF);
        }
        text.push_back(static_cast<wchar_t>(point));
        i += length;
    }
    return text;
}

// Quotes one argument so that the C runtime's parse of the command line gives
// it back unchanged: backslashes count only before a quotation mark.
std::wstring quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        out.push_back(c);
        backslashes = 0;
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

HANDLE inheritable(const fs::path& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int runProcess(const Launch& launch, const fs::path& dir, const Streams& streams) {
    // A test that asks for what Windows lacks must skip, not pass without it.
    if (launch.umask != 022 || launch.fileSizeLimit || launch.closedPipe >= 0 ||
        !launch.closed.empty()) {
        throw std::invalid_argument(
            "Windows has no umask, file size limit, closed pipe or closed stream to give");
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable(streams.in, GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = inheritable(streams.out, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = inheritable(streams.err, GENERIC_WRITE, CREATE_ALWAYS);

    std::wstring commandLine;
    for (std::size_t i = 0; i < launch.argv.size(); ++i) {
        const std::string& arg = i == 0 && !launch.argv0.empty() ? launch.argv0 : launch.argv[i];
        commandLine += (i == 0 ? L"" : L" ") + quoted(wide(arg));
    }
    const std::wstring program = wide(launch.argv[0]);
    const std::wstring directory = dir.wstring();
    PROCESS_INFORMATION process{};
    DWORD status = 127;
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       directory.c_str(), &startup, &process)) {
        const DWORD limit = launch.timeLimit != 0 ? launch.timeLimit * 1000 : INFINITE;
        if (WaitForSingleObject(process.hProcess, limit) == WAIT_TIMEOUT) {
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, INFINITE);
            status = static_cast<DWORD>(kKilledStillRunning);
        } else {
            GetExitCodeProcess(process.hProcess, &status);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    return static_cast<int>(status);
}

std::string systemName() {
    return "Windows";
}

bool privileged() {
    return false;
}
