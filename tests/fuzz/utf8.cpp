// UTF-8 decoding agrees with a plain reading of the rules on every byte
// sequence, and a cut at a character boundary never lands inside a character.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "foundation/utf8.h"

// The rules as written: lead byte, continuation bytes, then the range.
static u32 plain_decode(const u8 *bytes, u64 size, u32 *code) {
    if (size == 0) return 0;
    u8 lead = bytes[0];
    u32 length, value, smallest;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        return 0;
    }
    if (size < length) return 0;
    for (u32 i = 1; i < length; i++) {
        if ((bytes[i] & 0xC0) != 0x80) return 0;
        value = value << 6 | (bytes[i] & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *code = value;
    return length;
}

static bool is_continuation(u8 byte) { return (byte & 0xC0) == 0x80; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    for (size_t at = 0; at <= size; at++) {
        u32 expected_code = 0, code = 0;
        u32 expected = plain_decode(data + at, size - at, &expected_code);
        u32 length = utf8_decode(data + at, size - at, &code);
        if (length != expected) abort();
        if (expected && code != expected_code) abort();
    }
    Str text = {size, (char *)data};
    for (u64 offset = 0; offset <= size + 1; offset++) {
        u64 cut = utf8_boundary_at_or_before(text, offset);
        if (offset >= size) {
            if (cut != size) abort();
            continue;
        }
        if (cut > offset || offset - cut > 3) abort();
        // Either a byte that starts a character, or the offset itself when
        // no start lies within three bytes back.
        if (is_continuation(data[cut]) && cut != offset) abort();
        for (u64 between = cut + 1; between <= offset && cut != offset; between++) {
            if (!is_continuation(data[between])) abort();
        }
    }
    return 0;
}
