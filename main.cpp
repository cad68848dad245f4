// brindlecast: stands in for an HTML-to-PDF converter in test suites. It
// ignores the input, writes one fixed one-page PDF to the output path and
// reports any failure as one line on standard error with exit status 1.

#include "pdf/placeholder_pdf.hpp"
#include "system/system.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <string_view>

namespace {

constexpr std::string_view kUsage = "Usage: brindlecast <input.html> <output.pdf>";

// The outcome of a whole-file write: the step that failed ("open", "write" or
// "close") and its error number, or no step at all on success.
struct WriteResult {
    const char* failedStep = nullptr;
    int error = 0;
};

WriteResult writeWholeFile(Argument path, std::string_view bytes) {
    const int fd = openForWriting(path);
    if (fd < 0) {
        return {"open", errno};
    }
    while (!bytes.empty()) {
        const long written = writeSome(fd, bytes);
        if (written <= 0) {
            // A write that makes no progress would be retried forever; like
            // other tools, brindlecast takes it for a full device.
            const int error = written < 0 ? errno : ENOSPC;
            closeFile(fd);
            return {"write", error};
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (closeFile(fd) != 0) {
        return {"close", errno};
    }
    return {};
}

// The system's description of an error number, its first letter lowered, or
// "errno N" where the C library has none for the number. The number is
// written by to_chars, which the headers hold, as a printf would pull the C
// library's whole formatter, floating point and all, into the executable.
std::string_view describeError(int error, std::array<char, 256>& text) {
    std::string_view description = systemDescription(error, text);
    if (description.empty()) {
        constexpr std::string_view kPrefix = "errno ";
        kPrefix.copy(text.data(), kPrefix.size());
        const char* end =
            std::to_chars(text.data() + kPrefix.size(), text.data() + text.size(), error).ptr;
        description = {text.data(), static_cast<std::size_t>(end - text.data())};
    }
    // The first letter is lowered only where it begins an ordinary word: an
    // abbreviation such as "I/O error" or "RPC struct is bad" keeps its case.
    const bool abbreviation =
        description.size() > 1 && ((text[1] >= 'A' && text[1] <= 'Z') || text[1] == '/');
    if (!abbreviation && text[0] >= 'A' && text[0] <= 'Z') {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return description;
}

// A piece of a line is text, or an argument, which comes as a LinePiece.
LinePiece piece(std::string_view text) {
    return {.text = text};
}
LinePiece piece(const LinePiece& argument) {
    return argument;
}

// Formats every line brindlecast prints: the pieces and a line end.
template <typename... Pieces>
void printLine(Pieces... pieces) {
    static_assert(sizeof...(Pieces) + 1 <= kMaxLinePieces, "a line holds too many pieces");
    const std::array<LinePiece, sizeof...(Pieces) + 1> line = {piece(pieces)..., piece("\n")};
    writeToStandardError(line);
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::span<const Argument> args = commandLine(argc, argv);
    if (args.size() < 3) {
        printLine(kUsage);
        return 1;
    }
    const Argument outputPath = args[2];
    const WriteResult result = writeWholeFile(outputPath, buildPlaceholderPdf());
    if (result.failedStep != nullptr) {
        std::array<char, 256> description{};
        printLine(result.failedStep, " ", LinePiece{.argument = outputPath}, ": ",
                  describeError(result.error, description));
        return 1;
    }
    return 0;
}
