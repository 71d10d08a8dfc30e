// What the Win32 files of the platform layer share: the system headers and
// the conversions between the program's UTF-8 and the system's UTF-16.
#pragma once

// The wide-character forms of every call and constant.
#ifndef UNICODE
#define UNICODE
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/os.h"

// A NUL-terminated UTF-16 copy of the text in a heap block the caller
// releases with os_free; null when the text is too long or memory runs out.
// Invalid UTF-8 is converted as the system sees fit, never rejected.
wchar_t *win32_wide(Str text);

// A NUL-terminated UTF-8 copy of length UTF-16 units (-1: up to the NUL) in
// a heap block from os_alloc; the empty Str with null data on failure.
Str win32_utf8(const wchar_t *text, int length);

// Every backslash of the text becomes "/".
void win32_forward_slashes(Str text);
