// Clipboard text: written as Unicode text and as 8-bit text carrying the
// same UTF-8 bytes; read as Unicode text when there is some.
#include "platform/win32/win32.h"

// Data from another program need not be terminated: measure within the block.
static Str read_unicode(HANDLE data) {
    const wchar_t *units = (const wchar_t *)GlobalLock(data);
    if (!units) return Str{};
    SIZE_T limit = GlobalSize(data) / sizeof(wchar_t);
    SIZE_T length = 0;
    while (length < limit && units[length]) length++;
    Str text = length <= 0x7FFFFFFF ? win32_utf8(units, (int)length) : Str{};
    GlobalUnlock(data);
    return text;
}

static Str read_bytes(HANDLE data) {
    const char *bytes = (const char *)GlobalLock(data);
    if (!bytes) return Str{};
    SIZE_T limit = GlobalSize(data);
    SIZE_T length = 0;
    while (length < limit && bytes[length]) length++;
    Str text = {};
    char *copy = length < 0xFFFFFFFF ? (char *)os_alloc((u32)length + 1) : nullptr;
    if (copy) {
        CopyMemory(copy, bytes, length);
        copy[length] = 0;
        text = Str{length, copy};
    }
    GlobalUnlock(data);
    return text;
}

Str os_get_clipboard_text(bool *unreadable) {
    // Another program holding the clipboard open keeps it from being read.
    *unreadable = !OpenClipboard(nullptr);
    if (*unreadable) return Str{};
    Str text = {};
    HANDLE data;
    if (IsClipboardFormatAvailable(CF_UNICODETEXT) && (data = GetClipboardData(CF_UNICODETEXT)))
        text = read_unicode(data);
    else if (IsClipboardFormatAvailable(CF_TEXT) && (data = GetClipboardData(CF_TEXT)))
        text = read_bytes(data);
    CloseClipboard();
    return text;
}

void os_set_clipboard_text(Str text) {
    if (text.size > 0x7FFFFFFE) return;
    int units = text.size ? MultiByteToWideChar(CP_UTF8, 0, text.data, (int)text.size, nullptr, 0) : 0;
    if (text.size && units <= 0) return;
    HGLOBAL unicode = GlobalAlloc(GMEM_MOVEABLE, (SIZE_T)(units + 1) * sizeof(wchar_t));
    if (!unicode) return;
    HGLOBAL bytes = GlobalAlloc(GMEM_MOVEABLE, text.size + 1);
    if (!bytes) {
        GlobalFree(unicode);
        return;
    }
    wchar_t *wide = (wchar_t *)GlobalLock(unicode);
    if (units) MultiByteToWideChar(CP_UTF8, 0, text.data, (int)text.size, wide, units);
    wide[units] = 0;
    GlobalUnlock(unicode);
    char *narrow = (char *)GlobalLock(bytes);
    CopyMemory(narrow, text.data, text.size);
    narrow[text.size] = 0;
    GlobalUnlock(bytes);

    if (!OpenClipboard(nullptr)) {
        GlobalFree(unicode);
        GlobalFree(bytes);
        return;
    }
    EmptyClipboard();
    // Handed over blocks belong to the clipboard; refused ones stay ours.
    if (!SetClipboardData(CF_UNICODETEXT, unicode)) GlobalFree(unicode);
    if (!SetClipboardData(CF_TEXT, bytes)) GlobalFree(bytes);
    CloseClipboard();
}
