// brindlecast: stands in for an HTML-to-PDF converter in test suites. It
// ignores the input, writes one fixed one-page PDF to the output path and
// reports any failure as one line on standard error with exit status 1.

#include "pdf/placeholder_pdf.hpp"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kUsage = "Usage: brindlecast <input.html> <output.pdf>";

// The outcome of a whole-file write: the step that failed ("open", "write" or
// "close") and its error number, or no step at all on success.
struct WriteResult {
    const char* failedStep = nullptr;
    int error = 0;
};

WriteResult writeWholeFile(const char* path, std::string_view bytes) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return {"open", errno};
    }
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            const int error = errno;
            close(fd);
            return {"write", error};
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (close(fd) != 0) {
        return {"close", errno};
    }
    return {};
}

// Puts the system's untranslated description of an error number into text,
// or "errno N" where the C library has none for the number.
std::string_view describeError(int error, std::array<char, 256>& text) {
#if defined(__GLIBC__)
    // glibc's strerror_r is the GNU form and answers "Unknown error N" for a
    // number it does not know; strerrordesc_np answers null instead.
    const char* known = strerrordesc_np(error);
    std::size_t length =
        known != nullptr ? std::string_view(known).copy(text.data(), text.size()) : 0;
#else
    // The XSI strerror_r fails for a number it does not know, as on BSD and
    // macOS. musl's succeeds with one generic text for every such number, so
    // that text, which it also gives for -1, never an error number, marks it.
    std::array<char, 256> generic{};
    const bool known = strerror_r(error, text.data(), text.size()) == 0 &&
                       (strerror_r(-1, generic.data(), generic.size()) != 0 ||
                        std::strcmp(text.data(), generic.data()) != 0);
    std::size_t length = known ? std::strlen(text.data()) : 0;
#endif
    if (!known) {
        length =
            static_cast<std::size_t>(std::snprintf(text.data(), text.size(), "errno %d", error));
    }
    // The first letter is lowered only where it begins an ordinary word: an
    // abbreviation such as "I/O error" or "RPC struct is bad" keeps its case.
    const bool abbreviation = length > 1 && ((text[1] >= 'A' && text[1] <= 'Z') || text[1] == '/');
    if (!abbreviation && text[0] >= 'A' && text[0] <= 'Z') {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return {text.data(), length};
}

// Writes every line brindlecast prints: the pieces and a line end go to
// standard error in a single call, so that a line shared with other writers
// stays whole. Whether it arrived is deliberately not checked.
template <typename... Pieces>
void printLine(Pieces... pieces) {
    const std::array<std::string_view, sizeof...(Pieces) + 1> views = {pieces..., "\n"};
    std::array<iovec, views.size()> parts{};
    for (std::size_t i = 0; i < views.size(); ++i) {
        parts[i] = {const_cast<char*>(views[i].data()), views[i].size()};
    }
    (void)writev(STDERR_FILENO, parts.data(), static_cast<int>(parts.size()));
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        printLine(kUsage);
        return 1;
    }
    const char* outputPath = argv[2];
    const std::string_view document = buildPlaceholderPdf();
    const WriteResult result = writeWholeFile(outputPath, document);
    if (result.failedStep != nullptr) {
        std::array<char, 256> description{};
        printLine(result.failedStep, " ", outputPath, ": ",
                  describeError(result.error, description));
        return 1;
    }
    return 0;
}
