#pragma once

#include <string_view>

// The complete bytes of the fixed one-page PDF 1.4 document that brindlecast
// writes: a US-Letter page with one line of Helvetica text. The bytes are
// built at compile time and live for the whole process.
std::string_view buildPlaceholderPdf();
