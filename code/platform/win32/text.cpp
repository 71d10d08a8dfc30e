// The conversions between the program's UTF-8 and the system's UTF-16.
#include "platform/win32/win32.h"

wchar_t *win32_wide(Str text) {
    if (text.size > 0x7FFFFFFF) return nullptr;
    int length = text.size ? MultiByteToWideChar(CP_UTF8, 0, text.data, (int)text.size, nullptr, 0) : 0;
    if (text.size && length <= 0) return nullptr;
    wchar_t *wide = (wchar_t *)os_alloc((u32)(length + 1) * sizeof(wchar_t));
    if (!wide) return nullptr;
    if (length) MultiByteToWideChar(CP_UTF8, 0, text.data, (int)text.size, wide, length);
    wide[length] = 0;
    return wide;
}

Str win32_utf8(const wchar_t *text, int length) {
    if (length < 0) length = lstrlenW(text);
    int size = length ? WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr) : 0;
    if (length && size <= 0) return Str{};
    char *bytes = (char *)os_alloc((u32)size + 1);
    if (!bytes) return Str{};
    if (size) WideCharToMultiByte(CP_UTF8, 0, text, length, bytes, size, nullptr, nullptr);
    bytes[size] = 0;
    return Str{(u64)size, bytes};
}

void win32_forward_slashes(Str text) {
    for (u64 i = 0; i < text.size; i++)
        if (text.data[i] == '\\') text.data[i] = '/';
}
