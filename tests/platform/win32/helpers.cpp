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

TempFolder::TempFolder() {
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    static int counter;
    for (;;) {
        std::wstring candidate = std::wstring(base) + L"vorrex_test_" + std::to_wstring(GetCurrentProcessId()) +
                                 L"_" + std::to_wstring(++counter);
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path = forward(utf8(candidate));
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            ADD_FAILURE() << "cannot create a temporary folder";
            return;
        }
    }
}

static void remove_tree(const std::wstring &folder) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring full = folder + L"\\" + name;
            bool is_link = entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !is_link) remove_tree(full);
            else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryW(full.c_str());
            else DeleteFileW(full.c_str());
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

TempFolder::~TempFolder() {
    if (!path.empty()) remove_tree(wide(path));
}

void TempFolder::write(const std::string &name, const std::string &contents) const {
    HANDLE handle = CreateFileW(wide(file(name)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << name;
    DWORD written = 0;
    WriteFile(handle, contents.data(), (DWORD)contents.size(), &written, nullptr);
    CloseHandle(handle);
    ASSERT_EQ(written, contents.size());
}

void TempFolder::make_folder(const std::string &name) const {
    ASSERT_TRUE(CreateDirectoryW(wide(file(name)).c_str(), nullptr)) << name;
}

std::string test_program_path() {
    wchar_t buffer[32768];
    DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
    return forward(utf8(std::wstring(buffer, length)));
}
