// Lenient conversions between numbers and text: callers trim values first
// and never report a malformed number.
#pragma once

#include "foundation/base.h"

// True for "1", "y", "ok", "yes" and "true", letters in any case.
bool str_to_bool(Str text);
// Decimal number with an optional fraction; any non-digit counts as 0. Long
// digit runs saturate instead of wrapping.
f64 str_to_f64(Str text);
// Inserts the decimal text of value at position (past the end appends).
void strbuf_insert_i64(StrBuf *buffer, u64 position, i64 value);
void strbuf_insert_u64(StrBuf *buffer, u64 position, u64 value);
