// What the Windows layer's tests share: UTF-8 text from Win32, the test
// program's path, and the tests' temporary tree.
#pragma once

#include <string>

#include "../../support/temp_tree.h"
#include "platform/os.h"

std::wstring wide(const std::string &utf8);
std::string utf8(const std::wstring &wide);

// This test program's own path, UTF-8 with "/" separators.
std::string test_program_path();
