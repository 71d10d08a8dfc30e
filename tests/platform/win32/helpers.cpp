#include "helpers.h"

#include <gtest/gtest.h>

#include "platform/win32/win32.h"

std::wstring wide(const std::string &utf8) {
    if (utf8.empty()) return L"";
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), nullptr, 0);
    std::wstring result(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), result.data(), length);
    return result;
}

std::string utf8(const std::wstring &wide) {
    if (wide.empty()) return "";
    int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), nullptr, 0, nullptr, nullptr);
    std::string result(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), result.data(), size, nullptr, nullptr);
    return result;
}

static std::string forward(std::string path) {
    for (char &c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string test_program_path() {
    wchar_t buffer[32768];
    DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
    return forward(utf8(std::wstring(buffer, length)));
}
