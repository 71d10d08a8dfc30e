#include "foundation/number.h"

static char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

static bool equal_ignoring_case(Str text, const char *word) {
    for (u64 i = 0; i < text.size; i++) {
        if (ascii_lower(text.data[i]) != word[i]) return false;
    }
    return true;
}

bool str_to_bool(Str text) {
    switch (text.size) {
    case 1: return text.data[0] == '1' || text.data[0] == 'y' || text.data[0] == 'Y';
    case 2: return equal_ignoring_case(text, "ok");
    case 3: return equal_ignoring_case(text, "yes");
    case 4: return equal_ignoring_case(text, "true");
    default: return false;
    }
}

static u32 digit_value(char c) { return (c >= '1' && c <= '9') ? (u32)(c - '0') : 0; }

f64 str_to_f64(Str text) {
    if (text.size == 0) return 0.0;
    bool negative = text.data[0] == '-';
    if (negative && text.size == 1) return -0.0;
    u64 i = negative ? 1 : 0;

    u32 whole = 0;
    while (i < text.size && text.data[i] != '.') whole = whole * 10 + digit_value(text.data[i++]);
    f64 result = (f64)(i32)whole;

    if (i < text.size) {
        i++; // the "."
        f32 fraction = 0.0f;
        u64 fraction_digits = 0;
        for (; i < text.size; i++, fraction_digits++) fraction = fraction * 10.0f + (f32)digit_value(text.data[i]);
        f64 scaled = (f64)fraction;
        for (u64 d = 0; d < fraction_digits; d++) scaled /= 10.0;
        result += scaled;
    }
    return negative ? -result : result;
}

void strbuf_insert_i64(StrBuf *buffer, u64 position, i64 value) {
    char digits[24];
    int at = (int)sizeof(digits);
    // Work on the unsigned magnitude so that the smallest i64 has a form too.
    u64 magnitude = value < 0 ? (u64)0 - (u64)value : (u64)value;
    do {
        digits[--at] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) digits[--at] = '-';
    strbuf_insert(buffer, position, sizeof(digits) - at, digits + at);
}
