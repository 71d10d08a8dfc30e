// Reading UTF-8: one character at a time, and where characters begin.
#pragma once

#include "foundation/base.h"

// The code point that the UTF-8 sequence at the start of the size bytes
// encodes, and the number of bytes it takes; 0 when they do not start a
// valid sequence (a stray or cut-short sequence, an overlong form, a
// surrogate, a code past U+10FFFF), so that the caller can take one byte
// as one invalid character.
u32 utf8_decode(const u8 *bytes, u64 size, u32 *code);
inline u32 utf8_decode(const char *bytes, u64 size, u32 *code) {
    return utf8_decode((const u8 *)bytes, size, code);
}
// The greatest offset at most `offset` that no continuation byte stands at,
// going back three bytes at most: where a cut keeps characters whole.
u64 utf8_boundary_at_or_before(Str text, u64 offset);
