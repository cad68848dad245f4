/*
 * Checks the generated placeholder PDF byte for byte against a stored copy, then checks its
 * structure by following the offsets and lengths written inside it. The tests share one read-only
 * view of the document and do not depend on each other's order. Small helpers turn a marker or an
 * offset into a position or line to compare.
 */
#include "pdf/placeholder_pdf.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

const std::string_view document = buildPlaceholderPdf();

std::string readFile(const std::string& path) {
    // Binary mode keeps line ends untranslated, so sizes and offsets match the bytes on disk. A
    // file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The text of the line that begins at offset, without its line end.
std::string_view lineAt(std::size_t offset) {
    // With no later LF, end is npos and substr clamps the count to the rest of the document.
    const std::size_t end = document.find('\n', offset);
    return document.substr(offset, end - offset);
}

std::size_t afterLine(std::string_view line) {
    const std::size_t at = document.find(line);
    // ASSERT needs a void function, so a missing line is recorded here and the caller carries on.
    EXPECT_NE(at, std::string_view::npos) << line;
    return at + line.size();
}

TEST(PlaceholderPdf, MatchesTheGoldenFile) {
    const std::string golden = readFile(BRINDLECAST_TEST_DATA "/placeholder.pdf");
    ASSERT_EQ(golden.size(), 609u);
    EXPECT_EQ(document, golden);
}

TEST(PlaceholderPdf, CrossReferenceEntriesPointAtTheirObjects) {
    const std::size_t startxref = afterLine("\nstartxref\n");
    const std::size_t xref = std::strtoul(document.data() + startxref, nullptr, 10);
    ASSERT_EQ(lineAt(xref), "xref");
    ASSERT_EQ(lineAt(xref + 5), "0 6");

    // Skips "xref\n" (5 bytes) and "0 6\n" (4); six 20-byte entries then make the section 9 + 120
    // = 129 bytes.
    const std::size_t entries = xref + 5 + 4;
    EXPECT_EQ(document.substr(entries, 20), "0000000000 65535 f \n");
    for (std::size_t n = 1; n <= 5; ++n) {
        const std::string_view entry = document.substr(entries + 20 * n, 20);
        SCOPED_TRACE(std::string(entry));
        EXPECT_EQ(entry.substr(10), " 00000 n \n");
        // Base 10 keeps the leading zeros from meaning octal: "0000000009" gives 9, just past the
        // 9-byte header line.
        const std::size_t offset =
            std::strtoul(std::string(entry.substr(0, 10)).c_str(), nullptr, 10);
        EXPECT_EQ(lineAt(offset), std::to_string(n) + " 0 obj");
    }
    const std::size_t trailer = entries + std::size_t{20} * 6;
    EXPECT_EQ(trailer - xref, 129u) << "the cross-reference section";
    EXPECT_EQ(document.substr(trailer), "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" +
                                            std::to_string(xref) + "\n%%EOF\n");
}

TEST(PlaceholderPdf, StreamLengthCountsTheContentTextAlone) {
    const std::size_t begin = afterLine("stream\n");
    // The LF before endstream stays outside the counted range, leaving 65 bytes.
    const std::size_t end = document.find("\nendstream\n");
    ASSERT_NE(end, std::string_view::npos);
    EXPECT_EQ(document.substr(begin, end - begin),
              "BT /F1 18 Tf 72 720 Td (Mock brindlecast - tolvane fixture) Tj ET");
    const std::size_t length =
        std::strtoul(document.data() + afterLine("<< /Length "), nullptr, 10);
    EXPECT_EQ(length, end - begin);
}

// The writer itself proves at compile time that every byte is printable
// ASCII or LF; what a reader needs of the file's two ends is checked here.
TEST(PlaceholderPdf, HeaderIsFollowedByTheFirstObjectAndEndOfFileEndsIt) {
    EXPECT_TRUE(document.starts_with("%PDF-1.4\n1 0 obj\n")) << "no comment line after the header";
    EXPECT_TRUE(document.ends_with("\n%%EOF\n"));
    // find returns the first match, so a marker any earlier would fail this.
    EXPECT_EQ(document.find("%%EOF"), document.size() - 6) << "one end-of-file marker";
}

}  // namespace
