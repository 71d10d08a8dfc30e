// What the Windows layer's tests share: UTF-8 text from Win32 and a fresh
// folder per test below the system's temporary folder.
#pragma once

#include <string>

#include "../../support/text.h"
#include "platform/os.h"

std::wstring wide(const std::string &utf8);
std::string utf8(const std::wstring &wide);

// A new empty folder (UTF-8, "/" separators, no trailing "/"), removed with
// all it holds when the object goes.
struct TempFolder {
    std::string path;
    TempFolder();
    ~TempFolder();
    std::string file(const std::string &name) const { return path + "/" + name; }
    void write(const std::string &name, const std::string &contents) const;
    void make_folder(const std::string &name) const;
};

// This test program's own path, UTF-8 with "/" separators.
std::string test_program_path();
