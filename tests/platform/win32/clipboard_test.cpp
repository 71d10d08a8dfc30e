#include <gtest/gtest.h>

#include <string>

#include "helpers.h"
#include "platform/win32/win32.h"

static std::string paste() {
    bool unreadable = true;
    Str pasted = os_get_clipboard_text(&unreadable);
    EXPECT_FALSE(unreadable);
    std::string result = text_of(pasted);
    if (pasted.data) os_free(pasted.data);
    return result;
}

// Puts one block of the given format on the clipboard, as another program would.
static void put_on_clipboard(UINT format, const void *bytes, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    CopyMemory(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(format, block);
    CloseClipboard();
}

// The clipboard is one for the whole desktop and test programs run side by
// side: every clipboard case lies in this one test.
TEST(Clipboard, CopyPasteAndForeignContents) {
    {
        SCOPED_TRACE("copy puts both formats, paste gives the same bytes");
        const std::string grusse = "Gr\xC3\xBC\xC3\x9F" "e";
        os_set_clipboard_text(str_view(grusse));
        ASSERT_TRUE(OpenClipboard(nullptr));
        HANDLE unicode = GetClipboardData(CF_UNICODETEXT);
        HANDLE bytes = GetClipboardData(CF_TEXT);
        std::wstring unicode_text = unicode ? (const wchar_t *)GlobalLock(unicode) : L"(none)";
        std::string bytes_text = bytes ? (const char *)GlobalLock(bytes) : "(none)";
        if (unicode) GlobalUnlock(unicode);
        if (bytes) GlobalUnlock(bytes);
        CloseClipboard();
        EXPECT_EQ(unicode_text, L"Gr\u00FC\u00DFe");
        EXPECT_EQ(bytes_text, grusse);
        EXPECT_EQ(paste(), grusse);
        os_set_clipboard_text(S(""));
        EXPECT_EQ(paste(), "");
    }
    {
        SCOPED_TRACE("paste stops at a NUL and falls back to 8-bit text");
        const wchar_t units[] = L"ab\0cd";
        put_on_clipboard(CF_UNICODETEXT, units, sizeof(units));
        EXPECT_EQ(paste(), "ab");
        const char bytes[] = "plain\0rest";
        put_on_clipboard(CF_TEXT, bytes, sizeof(bytes));
        EXPECT_EQ(paste(), "plain");
    }
    {
        SCOPED_TRACE("no text gives the empty result and closes the clipboard");
        UINT private_format = RegisterClipboardFormatW(L"vorrex test picture");
        const char picture[] = "not text";
        put_on_clipboard(private_format, picture, sizeof(picture));
        bool unreadable = true;
        Str pasted = os_get_clipboard_text(&unreadable);
        EXPECT_FALSE(unreadable);
        EXPECT_EQ(pasted.size, 0u);
        EXPECT_EQ(pasted.data, nullptr);
        EXPECT_TRUE(OpenClipboard(nullptr));
        CloseClipboard();
    }
}
