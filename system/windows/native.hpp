#pragma once

// Windows names files in UTF-16 units, which need not form valid UTF-16: an
// unpaired surrogate is a legal character of an NTFS name.
using NativeChar = wchar_t;
