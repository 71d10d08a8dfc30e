// Between the program's byte strings and the tests' std::string.
#pragma once

#include <string>

#include "foundation/base.h"

// A view of the string's bytes, valid while the string lives unchanged.
inline Str str_view(const std::string &text) { return Str{text.size(), (char *)text.c_str()}; }
inline std::string text_of(Str s) { return s.data ? std::string(s.data, s.size) : std::string(); }
inline std::string text_of(const StrBuf &buffer) { return text_of(str_of(buffer)); }
