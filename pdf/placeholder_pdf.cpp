/*
 * Assembles a small PDF entirely during compilation, so running the program only hands out
 * finished bytes. One pass appends the header, the numbered objects, the cross-reference table and
 * the trailer to a buffer, noting each object's offset as it goes because the table must repeat
 * them. Static assertions then check the result, and an exact-size copy is what callers see
 * through a view.
 */
#include "placeholder_pdf.hpp"

#include <array>
#include <cstddef>

namespace {

constexpr std::string_view kContentText =
    "BT /F1 18 Tf 72 720 Td (Mock brindlecast - tolvane fixture) Tj ET";

constexpr std::size_t kObjectCount = 5;

// A growable byte buffer of fixed capacity, usable in constant expressions.
// Appending past the capacity indexes out of range, which a constant
// evaluation rejects, so an overflow fails the build instead of the run.
class ByteBuffer {
public:
    constexpr void append(std::string_view text) {
        for (char c : text) {
            bytes_[length_++] = c;
        }
    }

    // Appends value in decimal, padded with leading zeros to width digits.
    constexpr void appendNumber(std::size_t value, std::size_t width = 0) {
        std::array<char, 20> digits{};
        std::size_t count = 0;
        // Runs at least once, so zero gives "0" and not an empty string.
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        for (; width > count; --width) {
            append("0");
        }
        // The digits were stored lowest first, so they are read backwards: 58 at width 10 gives
        // eight zeros, then 5, then 8.
        while (count != 0) {
            bytes_[length_++] = digits[--count];
        }
    }

    [[nodiscard]] constexpr std::size_t length() const { return length_; }
    constexpr char operator[](std::size_t i) const { return bytes_[i]; }
    [[nodiscard]] constexpr std::string_view view() const { return {bytes_.data(), length_}; }

private:
    std::array<char, 1024> bytes_{};
    std::size_t length_ = 0;
};

struct Serialised {
    ByteBuffer buffer;
    std::array<std::size_t, kObjectCount + 1> objectOffsets{};  // index 0 unused
    std::size_t xrefOffset = 0;
};

constexpr Serialised serialise() {
    Serialised out;
    ByteBuffer& b = out.buffer;

    // Object 4's body carries the content text's length, so it is assembled
    // first, in a buffer of its own.
    ByteBuffer stream;
    stream.append("<< /Length ");
    stream.appendNumber(kContentText.size());
    stream.append(" >>\nstream\n");
    stream.append(kContentText);
    stream.append("\nendstream");

    // Position fixes the object number: entry n - 1 becomes object n, so reordering entries breaks
    // references such as "3 0 R". The fourth is a view into stream, which must outlive the loop
    // below.
    const std::array<std::string_view, kObjectCount> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        stream.view(),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };

    b.append("%PDF-1.4\n");
    for (std::size_t n = 1; n <= kObjectCount; ++n) {
        // Taken before the object's number is appended, since the table must point at that digit:
        // object 1 starts at 9, just after the header, and object 2 at 58.
        out.objectOffsets[n] = b.length();
        b.appendNumber(n);
        b.append(" 0 obj\n");
        b.append(bodies[n - 1]);
        b.append("\nendobj\n");
    }

    out.xrefOffset = b.length();
    b.append("xref\n0 ");
    b.appendNumber(kObjectCount + 1);
    b.append("\n0000000000 65535 f \n");
    for (std::size_t n = 1; n <= kObjectCount; ++n) {
        // Ten digits, and the space before the line feed, keep each entry at the 20 bytes the
        // format demands.
        b.appendNumber(out.objectOffsets[n], 10);
        b.append(" 00000 n \n");
    }

    b.append("trailer\n<< /Size ");
    b.appendNumber(kObjectCount + 1);
    b.append(" /Root 1 0 R >>\nstartxref\n");
    b.appendNumber(out.xrefOffset);
    b.append("\n%%EOF\n");
    return out;
}

constexpr Serialised kSerialised = serialise();

constexpr bool startsWithAt(std::size_t offset, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound is tested first, so text running past the end fails instead of matching unused
        // capacity.
        if (offset + i >= kSerialised.buffer.length() ||
            kSerialised.buffer[offset + i] != text[i]) {
            return false;
        }
    }
    return true;
}

constexpr bool offsetsPointAtTheirLines() {
    constexpr std::array<std::string_view, kObjectCount + 1> lines = {
        "", "1 0 obj\n", "2 0 obj\n", "3 0 obj\n", "4 0 obj\n", "5 0 obj\n"};
    for (std::size_t n = 1; n <= kObjectCount; ++n) {
        if (!startsWithAt(kSerialised.objectOffsets[n], lines[n])) {
            return false;
        }
    }
    return startsWithAt(kSerialised.xrefOffset, "xref\n");
}

constexpr bool onlyPrintableAsciiAndLf() {
    for (std::size_t i = 0; i < kSerialised.buffer.length(); ++i) {
        const char c = kSerialised.buffer[i];
        // Bytes above 127 fail whether char is signed (below the space) or unsigned (above the
        // tilde).
        if (c != '\n' && (c < ' ' || c > '~')) {
            return false;
        }
    }
    return true;
}

// Pins the total size: one more character in kContentText makes it 610 and stops the build until
// this number is changed too.
static_assert(kSerialised.buffer.length() == 609);
static_assert(offsetsPointAtTheirLines());
static_assert(onlyPrintableAsciiAndLf());

// Drops the buffer's unused tail, leaving 609 of its 1024 bytes, in static storage that the
// returned view can safely refer to.
constexpr auto kDocument = [] {
    std::array<char, kSerialised.buffer.length()> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = kSerialised.buffer[i];
    }
    return bytes;
}();

}  // namespace

std::string_view buildPlaceholderPdf() {
    return {kDocument.data(), kDocument.size()};
}
