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

// Digits past these limits no longer change the result: the whole part stops
// growing and fraction digits beyond the precision of a double are dropped.
static const f64 MAX_WHOLE = 1e18;
static const u64 MAX_FRACTION_DIGITS = 18;

f64 str_to_f64(Str text) {
    if (text.size == 0) return 0.0;
    bool negative = text.data[0] == '-';
    if (negative && text.size == 1) return -0.0;
    u64 i = negative ? 1 : 0;

    f64 result = 0.0;
    while (i < text.size && text.data[i] != '.') {
        result = result * 10.0 + digit_value(text.data[i++]);
        if (result > MAX_WHOLE) result = MAX_WHOLE;
    }

    if (i < text.size) {
        i++; // the "."
        u64 fraction = 0, scale = 1;
        for (u64 digits = 0; i < text.size && digits < MAX_FRACTION_DIGITS; i++, digits++) {
            fraction = fraction * 10 + digit_value(text.data[i]);
            scale *= 10;
        }
        result += (f64)fraction / (f64)scale;
    }
    return negative ? -result : result;
}

void strbuf_insert_u64(StrBuf *buffer, u64 position, u64 value) {
    char digits[24];
    int at = (int)sizeof(digits);
    do {
        digits[--at] = (char)('0' + value % 10);
        value /= 10;
    } while (value);
    strbuf_insert(buffer, position, sizeof(digits) - at, digits + at);
}

void strbuf_insert_i64(StrBuf *buffer, u64 position, i64 value) {
    // The unsigned magnitude, so that the smallest i64 has a form too.
    strbuf_insert_u64(buffer, position, value < 0 ? (u64)0 - (u64)value : (u64)value);
    if (value < 0) strbuf_insert(buffer, position, 1, "-");
}
