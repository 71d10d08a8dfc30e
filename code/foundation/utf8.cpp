#include "foundation/utf8.h"

static bool is_continuation(u8 byte) { return (byte & 0xC0) == 0x80; }

u32 utf8_decode(const u8 *bytes, u64 size, u32 *code) {
    if (size == 0) return 0;
    u8 lead = bytes[0];
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    u32 length, value;
    // The range the second byte must lie in: it rules out overlong forms,
    // surrogates and codes past U+10FFFF.
    u8 low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (size < length || bytes[1] < low || bytes[1] > high) return 0;
    for (u32 i = 1; i < length; i++) {
        if (!is_continuation(bytes[i])) return 0;
        value = value << 6 | (bytes[i] & 0x3F);
    }
    *code = value;
    return length;
}

u64 utf8_boundary_at_or_before(Str text, u64 offset) {
    if (offset >= text.size) return text.size;
    u64 start = offset;
    while (start > 0 && offset - start < 3 && is_continuation((u8)text.data[start])) start--;
    return is_continuation((u8)text.data[start]) ? offset : start;
}
