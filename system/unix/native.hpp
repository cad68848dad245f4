#pragma once

// POSIX systems name files with bytes, which come on the command line as they
// are.
using NativeChar = char;
