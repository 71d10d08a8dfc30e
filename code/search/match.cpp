// Line matching: literals found from their rarest bytes sixteen positions at
// a time, regular expressions through PCRE2 on the lines that hold their
// required literal.
#include "search/match.h"

#include <emmintrin.h>

#include <cstdio>
#include <cstring>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "search/unicode_tables.h"

// Unicode ----------------------------------------------------------------------

static u32 utf8_encode(u32 code_point, u8 *out) {
    if (code_point < 0x80) {
        out[0] = (u8)code_point;
        return 1;
    }
    if (code_point < 0x800) {
        out[0] = (u8)(0xC0 | code_point >> 6);
        out[1] = (u8)(0x80 | (code_point & 0x3F));
        return 2;
    }
    if (code_point < 0x10000) {
        out[0] = (u8)(0xE0 | code_point >> 12);
        out[1] = (u8)(0x80 | (code_point >> 6 & 0x3F));
        out[2] = (u8)(0x80 | (code_point & 0x3F));
        return 3;
    }
    out[0] = (u8)(0xF0 | code_point >> 18);
    out[1] = (u8)(0x80 | (code_point >> 12 & 0x3F));
    out[2] = (u8)(0x80 | (code_point >> 6 & 0x3F));
    out[3] = (u8)(0x80 | (code_point & 0x3F));
    return 4;
}

static bool is_valid_utf8(Str text) {
    u32 code_point;
    for (u64 at = 0; at < text.size;) {
        u32 length = utf8_decode(text.data + at, text.size - at, &code_point);
        if (!length) return false;
        at += length;
    }
    return true;
}

static bool in_ranges(const CodeRange *ranges, u32 count, u32 code_point) {
    u32 low = 0, high = count;
    while (low < high) {
        u32 middle = (low + high) / 2;
        if (ranges[middle].last < code_point) low = middle + 1;
        else high = middle;
    }
    return low < count && ranges[low].first <= code_point;
}

u32 fold_case(u32 code_point) {
    u32 low = 0, high = CASE_FOLDS_COUNT;
    while (low < high) {
        u32 middle = (low + high) / 2;
        if (CASE_FOLDS[middle].from < code_point) low = middle + 1;
        else high = middle;
    }
    return low < CASE_FOLDS_COUNT && CASE_FOLDS[low].from == code_point ? CASE_FOLDS[low].to : code_point;
}

bool is_word_char(u32 code_point) {
    if (code_point < 0x80) {
        return (code_point >= 'a' && code_point <= 'z') || (code_point >= 'A' && code_point <= 'Z') ||
               (code_point >= '0' && code_point <= '9') || code_point == '_';
    }
    return in_ranges(WORD_RANGES, WORD_RANGES_COUNT, code_point);
}

bool is_upper_case(u32 code_point) { return in_ranges(UPPER_RANGES, UPPER_RANGES_COUNT, code_point); }

// In a pattern: the end of a name or argument that starts at `at` with one of
// the openers, or `at` itself when none starts there.
static u64 skip_delimited(Str text, u64 at) {
    if (at >= text.size) return at;
    char close = text.data[at] == '{' ? '}' : text.data[at] == '<' ? '>' : text.data[at] == '\'' ? '\'' : 0;
    if (!close) return at;
    const char *end = (const char *)memchr(text.data + at + 1, close, text.size - at - 1);
    return end ? (u64)(end - text.data) + 1 : text.size;
}

// The end of what a pattern holds at a backslash: \Q starts quoted text and
// is handled by the caller; \p{..}, \x{..}, \k<..> and the like take their
// argument along.
static u64 skip_escape(Str pattern, u64 at) {
    if (at + 1 >= pattern.size) return pattern.size;
    char kind = pattern.data[at + 1];
    u64 next = at + 2;
    if (strchr("pPxoNgk", kind) && next < pattern.size && strchr("{<'", pattern.data[next])) {
        return skip_delimited(pattern, next);
    }
    if ((kind == 'p' || kind == 'P' || kind == 'c') && next < pattern.size) return next + 1;
    if ((u8)kind >= 0x80) {
        u32 code_point;
        u32 length = utf8_decode(pattern.data + at + 1, pattern.size - at - 1, &code_point);
        return at + 1 + (length ? length : 1);
    }
    return next;
}

// The end of the "(?..." or "(*..." construct at `at` up to where its
// pattern text begins: group names, option letters and verbs are no letters
// to match.
static u64 skip_group_opening(Str pattern, u64 at) {
    u64 next = at + 2;
    if (pattern.data[at + 1] == '*') {
        const char *end = (const char *)memchr(pattern.data + next, ')', pattern.size - next);
        return end ? (u64)(end - pattern.data) + 1 : pattern.size;
    }
    if (next >= pattern.size) return next;
    char kind = pattern.data[next];
    if (kind == 'P') next++;
    if (next < pattern.size && (pattern.data[next] == '=' || pattern.data[next] == '>' || kind == '&')) {
        const char *end = (const char *)memchr(pattern.data + next, ')', pattern.size - next);
        return end ? (u64)(end - pattern.data) + 1 : pattern.size;
    }
    if (next < pattern.size && (pattern.data[next] == '<' || pattern.data[next] == '\'') &&
        !(next + 1 < pattern.size && (pattern.data[next + 1] == '=' || pattern.data[next + 1] == '!'))) {
        return skip_delimited(pattern, next);
    }
    while (next < pattern.size && (((pattern.data[next] | 0x20) >= 'a' && (pattern.data[next] | 0x20) <= 'z') ||
                                   pattern.data[next] == '^' || pattern.data[next] == '-')) {
        next++;
    }
    return next;
}

bool query_has_upper_case(Str query, bool is_pattern) {
    bool quoted = false; // between \Q and \E every character is literal
    for (u64 at = 0; at < query.size;) {
        char c = query.data[at];
        if (is_pattern && c == '\\' && at + 1 < query.size) {
            char kind = query.data[at + 1];
            if (quoted || kind == 'Q' || kind == 'E') {
                if (kind == 'Q' || kind == 'E') {
                    quoted = kind == 'Q';
                    at += 2;
                    continue;
                }
            } else {
                at = skip_escape(query, at);
                continue;
            }
        }
        if (is_pattern && !quoted && c == '(' && at + 1 < query.size &&
            (query.data[at + 1] == '?' || query.data[at + 1] == '*')) {
            at = skip_group_opening(query, at);
            continue;
        }
        u32 code_point;
        u32 length = utf8_decode(query.data + at, query.size - at, &code_point);
        if (length && is_upper_case(code_point)) return true;
        at += length ? length : 1;
    }
    return false;
}

// Candidates of an exact literal ------------------------------------------------

// Bytes ordered from most to least common in text and source code; bytes
// not listed are rarer still.
static const char COMMON_BYTES[] =
    " etaoinsrlhdcumpfgybw.,;_()=\n\t\"-/*0123456789xvkTSEARINCOLDPMFjqzB{}:[]<>#&!'+|%HUGWVYKXJQZ\\@$?~^`";

static u64 byte_rarity(u8 byte) {
    const char *listed = (const char *)memchr(COMMON_BYTES, byte, sizeof(COMMON_BYTES) - 1);
    return listed ? (u64)(listed - COMMON_BYTES) : sizeof(COMMON_BYTES);
}

// Exact: the literal is one stretch, and its two rarest bytes (by position)
// make the pair. A literal of one byte uses the same byte twice.
static void choose_rarest_pair(Literal *literal) {
    Str bytes = literal->bytes;
    u64 first = 0;
    for (u64 i = 1; i < bytes.size; i++) {
        if (byte_rarity((u8)bytes.data[i]) > byte_rarity((u8)bytes.data[first])) first = i;
    }
    u64 second = first == 0 && bytes.size > 1 ? 1 : 0;
    for (u64 i = 0; i < bytes.size; i++) {
        if (i != first && byte_rarity((u8)bytes.data[i]) > byte_rarity((u8)bytes.data[second])) second = i;
    }
    literal->pair_offsets[0] = first;
    literal->pair_offsets[1] = second;
    literal->pair[0] = ByteChoice{{(u8)bytes.data[first]}, 1};
    literal->pair[1] = ByteChoice{{(u8)bytes.data[second]}, 1};
    literal->stretch_min_bytes = bytes.size;
}

static bool in_choice(u8 byte, const ByteChoice &choice) { return memchr(choice.values, byte, choice.count); }

// How rare a position's bytes are: its most common byte decides.
static u64 choice_rarity(const ByteChoice &choice) {
    u64 rarity = ~0ull;
    for (u32 i = 0; i < choice.count; i++) {
        u64 r = byte_rarity(choice.values[i]);
        if (r < rarity) rarity = r;
    }
    return rarity;
}

// A choice as a comparison of sixteen bytes at once: an ASCII letter in
// both cases is one comparison of the bytes with the 0x20 bit set.
struct LaneTest {
    __m128i values[MAX_CHAR_FORMS];
    __m128i case_bit;
    u32 count;
};

static LaneTest lane_test(const ByteChoice &choice) {
    LaneTest test = {};
    u8 a = choice.values[0], b = choice.count == 2 ? choice.values[1] : 0;
    bool letter_pair = choice.count == 2 && (a ^ b) == 0x20 && ((a | 0x20) >= 'a' && (a | 0x20) <= 'z');
    test.count = letter_pair ? 1 : choice.count;
    test.case_bit = _mm_set1_epi8(letter_pair ? 0x20 : 0);
    for (u32 i = 0; i < test.count; i++) test.values[i] = _mm_set1_epi8((char)(letter_pair ? a | 0x20 : choice.values[i]));
    return test;
}

// The lanes of a chunk that pass the test, as 16 bits, lane 0 lowest.
static u32 lanes_passing(__m128i chunk, const LaneTest &test) {
    chunk = _mm_or_si128(chunk, test.case_bit);
    __m128i any = _mm_cmpeq_epi8(chunk, test.values[0]);
    for (u32 i = 1; i < test.count; i++) any = _mm_or_si128(any, _mm_cmpeq_epi8(chunk, test.values[i]));
    return (u32)_mm_movemask_epi8(any);
}

// The first candidate from `from` up to `last` where both bytes of the pair
// sit where they belong, or last + 1, testing 32 candidates at once; every
// byte read lies below last + the stretch's size.
static u64 pair_scan(const char *base, u64 from, u64 last, const Literal &literal) {
    const LaneTest first = lane_test(literal.pair[0]), second = lane_test(literal.pair[1]);
    const char *a = base + literal.pair_offsets[0], *b = base + literal.pair_offsets[1];
    u64 at = from;
    for (; at + 31 <= last; at += 32) {
        u32 low = lanes_passing(_mm_loadu_si128((const __m128i *)(a + at)), first) &
                  lanes_passing(_mm_loadu_si128((const __m128i *)(b + at)), second);
        u32 high = lanes_passing(_mm_loadu_si128((const __m128i *)(a + at + 16)), first) &
                   lanes_passing(_mm_loadu_si128((const __m128i *)(b + at + 16)), second);
        u32 both = low | high << 16;
        if (both) return at + (u64)__builtin_ctz(both);
    }
    for (; at <= last; at++) {
        if (in_choice((u8)base[at + literal.pair_offsets[0]], literal.pair[0]) &&
            in_choice((u8)base[at + literal.pair_offsets[1]], literal.pair[1])) {
            break;
        }
    }
    return at;
}

// For one byte at the rarer position, memchr skips fast to it; where that
// byte turns out to be common (a false candidate right after the last one),
// the pair is tested sixteen candidates at a time for the next stretch of
// text instead.
static const u64 PAIR_STRETCH = 4096;

static u64 next_candidate(const char *base, u64 from, u64 last, const Literal &literal) {
    if (literal.pair[0].count > 1) return pair_scan(base, from, last, literal);
    u64 at = from;
    u64 first_offset = literal.pair_offsets[0], second_offset = literal.pair_offsets[1];
    while (at <= last) {
        const char *hit = (const char *)memchr(base + at + first_offset, literal.pair[0].values[0], last - at + 1);
        if (!hit) return last + 1;
        u64 candidate = (u64)(hit - base) - first_offset;
        if (in_choice((u8)base[candidate + second_offset], literal.pair[1])) return candidate;
        if (candidate - at >= 16) {
            at = candidate + 1;
            continue;
        }
        u64 stretch_end = last - candidate > PAIR_STRETCH ? candidate + PAIR_STRETCH : last;
        u64 found = pair_scan(base, candidate + 1, stretch_end, literal);
        if (found <= stretch_end) return found;
        at = stretch_end + 1;
    }
    return last + 1;
}

// Candidates of a literal ignoring case -------------------------------------------

static FoldedChar folded_char(u32 code_point) {
    FoldedChar c = {};
    u32 folded = fold_case(code_point);
    c.sizes[0] = (u8)utf8_encode(folded, c.forms[0]);
    c.form_count = 1;
    for (u32 i = 0; i < CASE_FOLDS_COUNT && c.form_count < MAX_CHAR_FORMS; i++) {
        if (CASE_FOLDS[i].to != folded) continue;
        c.sizes[c.form_count] = (u8)utf8_encode(CASE_FOLDS[i].from, c.forms[c.form_count]);
        c.form_count++;
    }
    return c;
}

static u32 smallest_form(const FoldedChar &c) {
    u32 size = 4;
    for (u32 f = 0; f < c.form_count; f++) size = c.sizes[f] < size ? c.sizes[f] : size;
    return size;
}

static u32 largest_form(const FoldedChar &c) {
    u32 size = 1;
    for (u32 f = 0; f < c.form_count; f++) size = c.sizes[f] > size ? c.sizes[f] : size;
    return size;
}

// The bytes that the forms of c hold at offset.
static ByteChoice byte_choice(const FoldedChar &c, u32 offset) {
    ByteChoice choice = {};
    for (u32 f = 0; f < c.form_count; f++) {
        if (!in_choice(c.forms[f][offset], choice)) choice.values[choice.count++] = c.forms[f][offset];
    }
    return choice;
}

// The stretch: a run of characters whose forms each have one byte length,
// so that every byte of it lies at a fixed offset from its start; of its
// byte positions the two rarest make the pair. A character whose forms
// differ in length is a stretch of its own with its first byte as the pair.
// The stretch whose pair is rarest wins.
static void choose_stretch(Literal *literal) {
    u64 best_score = 0;
    bool chosen = false;
    for (u64 first = 0; first < literal->char_count;) {
        u64 end = first + 1;
        bool fixed = smallest_form(literal->chars[first]) == largest_form(literal->chars[first]);
        while (fixed && end < literal->char_count &&
               smallest_form(literal->chars[end]) == largest_form(literal->chars[end])) {
            end++;
        }
        // The rarest and the second rarest byte position of the stretch.
        u64 offsets[2] = {0, 0}, rarities[2] = {0, 0};
        ByteChoice choices[2] = {byte_choice(literal->chars[first], 0), byte_choice(literal->chars[first], 0)};
        rarities[0] = rarities[1] = choice_rarity(choices[0]);
        u64 offset = 0, min_bytes = 0;
        for (u64 i = first; i < end; i++) {
            const FoldedChar &c = literal->chars[i];
            for (u32 b = 0; fixed && b < c.sizes[0]; b++, offset++) {
                ByteChoice choice = byte_choice(c, b);
                u64 rarity = choice_rarity(choice);
                if (offset == 0) continue;
                if (rarity > rarities[0]) {
                    offsets[1] = offsets[0], rarities[1] = rarities[0], choices[1] = choices[0];
                    offsets[0] = offset, rarities[0] = rarity, choices[0] = choice;
                } else if (rarity > rarities[1] || offsets[1] == offsets[0]) {
                    offsets[1] = offset, rarities[1] = rarity, choices[1] = choice;
                }
            }
            min_bytes += smallest_form(c);
        }
        u64 score = rarities[0] + rarities[1] + 1;
        if (!chosen || score > best_score) {
            chosen = true;
            best_score = score;
            literal->stretch_first = first;
            literal->stretch_end = end;
            literal->stretch_min_bytes = min_bytes;
            // The rarer position goes first: it is the one memchr looks for.
            bool swap = choices[1].count < choices[0].count && rarities[1] == rarities[0];
            literal->pair_offsets[0] = offsets[swap], literal->pair_offsets[1] = offsets[!swap];
            literal->pair[0] = choices[swap], literal->pair[1] = choices[!swap];
        }
        first = end;
    }
    literal->min_prefix = literal->max_prefix = 0;
    for (u64 i = 0; i < literal->stretch_first; i++) {
        literal->min_prefix += smallest_form(literal->chars[i]);
        literal->max_prefix += largest_form(literal->chars[i]);
    }
}

// The size of the form of c that starts at `at` (below end), or 0.
static u32 form_after(const FoldedChar &c, const char *base, u64 at, u64 end) {
    for (u32 f = 0; f < c.form_count; f++) {
        if (c.sizes[f] <= end - at && memcmp(base + at, c.forms[f], c.sizes[f]) == 0) return c.sizes[f];
    }
    return 0;
}

// The size of the form of c that ends at `at` (not before begin), or 0.
static u32 form_before(const FoldedChar &c, const char *base, u64 begin, u64 at) {
    for (u32 f = 0; f < c.form_count; f++) {
        if (c.sizes[f] <= at - begin && memcmp(base + at - c.sizes[f], c.forms[f], c.sizes[f]) == 0) return c.sizes[f];
    }
    return 0;
}

// Whether characters [first, last) of the literal follow from *at; moves
// *at past them. No two forms can both match at one place (a valid UTF-8
// character is never the start or end of another), so there is nothing to
// try again.
static bool folded_forward(const Literal &literal, u64 first, u64 last, const char *base, u64 end, u64 *at) {
    for (u64 i = first; i < last; i++) {
        u32 size = form_after(literal.chars[i], base, *at, end);
        if (!size) return false;
        *at += size;
    }
    return true;
}

static bool folded_backward(const Literal &literal, u64 count, const char *base, u64 begin, u64 *at) {
    for (u64 i = count; i-- > 0;) {
        u32 size = form_before(literal.chars[i], base, begin, *at);
        if (!size) return false;
        *at -= size;
    }
    return true;
}

// Whole words ------------------------------------------------------------------------

// A match stands as a word where each neighbour is the end of the contents
// or a valid character that is no word character: a byte that is not UTF-8
// (Latin-1 text) is no separator, as ripgrep has it.
static bool separates_words_after(const char *base, u64 at, u64 size) {
    u32 code_point;
    return at == size || (utf8_decode(base + at, size - at, &code_point) && !is_word_char(code_point));
}

static bool separates_words_before(const char *base, u64 at) {
    if (at == 0) return true;
    u64 lead = at - 1;
    while (lead > 0 && at - lead < 4 && ((u8)base[lead] & 0xC0) == 0x80) lead--;
    u32 code_point;
    return utf8_decode(base + lead, at - lead, &code_point) == at - lead && !is_word_char(code_point);
}

static bool is_whole_word(const char *base, u64 size, u64 start, u64 end) {
    return separates_words_before(base, start) && separates_words_after(base, end, size);
}

// Finding literals ------------------------------------------------------------------

// The first match of the literal that starts at or after `from` (and, for
// whole words, stands as a word).
static bool find_exact(const Literal &literal, bool whole_word, Str contents, u64 from, u64 *start, u64 *end) {
    u64 q = literal.bytes.size;
    if (q == 0 || contents.size < q) return false;
    u64 last = contents.size - q;
    for (u64 at = from; at <= last; at++) {
        at = next_candidate(contents.data, at, last, literal);
        if (at > last) return false;
        if (memcmp(contents.data + at, literal.bytes.data, q) != 0) continue;
        if (whole_word && !is_whole_word(contents.data, contents.size, at, at + q)) continue;
        *start = at;
        *end = at + q;
        return true;
    }
    return false;
}

static bool folded_match_from(const Literal &literal, bool whole_word, Str contents, u64 at, u64 *end) {
    *end = at;
    return folded_forward(literal, 0, literal.char_count, contents.data, contents.size, end) &&
           (!whole_word || is_whole_word(contents.data, contents.size, at, *end));
}

// Candidates are places where the stretch may start; from there the
// stretch, the characters before it and those after it are compared. When
// the characters before the stretch have forms of different lengths, a match
// found this way may not be the leftmost: one starting a little earlier can
// have its stretch a little later, so those few starts are tried as well.
static bool find_folded(const Literal &literal, bool whole_word, Str contents, u64 from, u64 *start, u64 *end) {
    const char *base = contents.data;
    if (contents.size < from + literal.min_prefix + literal.stretch_min_bytes) return false;
    u64 last = contents.size - literal.stretch_min_bytes;
    for (u64 at = from + literal.min_prefix; at <= last; at++) {
        at = next_candidate(base, at, last, literal);
        if (at > last) return false;
        u64 match_start = at, match_end = at;
        if (!folded_forward(literal, literal.stretch_first, literal.char_count, base, contents.size, &match_end)) continue;
        if (!folded_backward(literal, literal.stretch_first, base, from, &match_start)) continue;
        if (whole_word && !is_whole_word(base, contents.size, match_start, match_end)) continue;
        if (literal.min_prefix != literal.max_prefix) {
            u64 earliest = at > from + literal.max_prefix ? at - literal.max_prefix : from;
            for (u64 earlier = earliest; earlier < match_start; earlier++) {
                u64 earlier_end;
                if (folded_match_from(literal, whole_word, contents, earlier, &earlier_end)) {
                    match_start = earlier;
                    match_end = earlier_end;
                    break;
                }
            }
        }
        *start = match_start;
        *end = match_end;
        return true;
    }
    return false;
}

static bool find_literal(const Literal &literal, bool whole_word, Str contents, u64 from, u64 *start, u64 *end) {
    return literal.folded ? find_folded(literal, whole_word, contents, from, start, end)
                          : find_exact(literal, whole_word, contents, from, start, end);
}

// Compiling literals -------------------------------------------------------------------

// Folding applies where some character of the text has other forms;
// otherwise the exact scan finds the same matches faster.
static bool compile_literal(Arena *arena, Str bytes, bool fold, Literal *literal) {
    *literal = Literal{};
    literal->bytes = str_copy(arena, bytes);
    if (!literal->bytes.data) return false;
    choose_rarest_pair(literal);
    if (!fold) return true;
    // Arena allocations are not aligned; FoldedChar needs none.
    FoldedChar *chars = (FoldedChar *)arena_alloc(arena, bytes.size * sizeof(FoldedChar));
    if (!chars) return false;
    u64 count = 0;
    bool has_other_forms = false;
    for (u64 at = 0; at < bytes.size;) {
        u32 code_point;
        u32 length = utf8_decode(bytes.data + at, bytes.size - at, &code_point);
        if (length) {
            chars[count] = folded_char(code_point);
        } else {
            chars[count] = FoldedChar{1, {1}, {{(u8)bytes.data[at]}}};
            length = 1;
        }
        has_other_forms |= chars[count].form_count > 1;
        count++;
        at += length;
    }
    if (!has_other_forms) return true;
    literal->folded = true;
    literal->chars = chars;
    literal->char_count = count;
    choose_stretch(literal);
    return true;
}

// Regular expressions ------------------------------------------------------------------

// The end of the character class that starts at `at` ("[...]").
static u64 skip_class(Str pattern, u64 at) {
    u64 i = at + 1;
    if (i < pattern.size && pattern.data[i] == '^') i++;
    if (i < pattern.size && pattern.data[i] == ']') i++;
    while (i < pattern.size && pattern.data[i] != ']') {
        if (pattern.data[i] == '\\') {
            i += 2;
        } else if (pattern.data[i] == '[' && i + 1 < pattern.size && pattern.data[i + 1] == ':') {
            const char *end = (const char *)memchr(pattern.data + i + 2, ']', pattern.size - i - 2);
            i = end ? (u64)(end - pattern.data) + 1 : pattern.size;
        } else {
            i++;
        }
    }
    return i < pattern.size ? i + 1 : pattern.size;
}

// The end of the group that starts at `at` ("(...)"), whatever it holds.
static u64 skip_group(Str pattern, u64 at) {
    u64 depth = 0;
    while (at < pattern.size) {
        char c = pattern.data[at];
        if (c == '\\') {
            at += 2;
        } else if (c == '[') {
            at = skip_class(pattern, at);
        } else {
            at++;
            if (c == '(') depth++;
            if (c == ')' && --depth == 0) break;
        }
    }
    return at < pattern.size ? at : pattern.size;
}

// The end of a counted repeat ("{2}", "{2,}", "{2,5}") at `at`, or `at`
// when the brace there is a plain character.
static u64 counted_repeat_end(Str pattern, u64 at) {
    u64 i = at + 1, digits = 0;
    bool comma = false;
    for (; i < pattern.size && pattern.data[i] != '}'; i++) {
        if (pattern.data[i] >= '0' && pattern.data[i] <= '9') digits++;
        else if (pattern.data[i] == ',' && !comma) comma = true;
        else return at;
    }
    return i < pattern.size && digits ? i + 1 : at;
}

// "(?i)", "(?-m:...)" and the like: options that change what the rest of
// the pattern means.
static bool has_inline_options(Str pattern) {
    for (u64 at = 0; at + 2 < pattern.size; at++) {
        if (pattern.data[at] == '\\') at++;
        else if (pattern.data[at] == '(' && pattern.data[at + 1] == '?' && strchr("imnsxJU^-", pattern.data[at + 2])) {
            return true;
        }
    }
    return false;
}

// Whether the pattern may look beyond its match or at where its subject
// begins and ends: lookarounds, verbs, \A \z \Z \G \K, inline options.
static bool looks_beyond_match(Str pattern) {
    static const char *const CONSTRUCTS[] = {"(?=", "(?!", "(?<=", "(?<!", "(*", "\\A", "\\z", "\\Z", "\\G", "\\K"};
    for (const char *construct : CONSTRUCTS) {
        u64 size = strlen(construct);
        for (u64 at = 0; at + size <= pattern.size; at++) {
            if (memcmp(pattern.data + at, construct, size) == 0) return true;
        }
    }
    return has_inline_options(pattern);
}

// The longest run of plain characters that every match of the pattern holds:
// characters at the top level of the pattern (outside groups and classes)
// that no quantifier makes optional. None when the pattern has a top-level
// alternative, quoting or options that change what its characters mean.
static Str required_literal(Arena *arena, Str pattern) {
    char *run = (char *)arena_alloc(arena, pattern.size + 1);
    char *best = (char *)arena_alloc(arena, pattern.size + 1);
    if (!run || !best) return Str{0, nullptr};
    u64 run_size = 0, best_size = 0;
    u64 last_char = 0; // where the run's last character starts
    auto close_run = [&]() {
        if (run_size > best_size) {
            memcpy(best, run, run_size);
            best_size = run_size;
        }
        run_size = last_char = 0;
    };
    auto add = [&](const char *bytes, u64 size) {
        last_char = run_size;
        memcpy(run + run_size, bytes, size);
        run_size += size;
    };
    for (u64 at = 0; at < pattern.size;) {
        char c = pattern.data[at];
        if (c == '|') return Str{0, nullptr};
        u64 quantifier_end = c == '{' ? counted_repeat_end(pattern, at) : at + 1;
        if (c == '*' || c == '?' || c == '+' || (c == '{' && quantifier_end > at)) {
            // A quantifier: its character is required, once, only for "+".
            if (c != '+') run_size = last_char;
            close_run();
            at = quantifier_end;
        } else if (c == '\\') {
            if (at + 1 >= pattern.size) return Str{0, nullptr};
            char escaped = pattern.data[at + 1];
            if (escaped == 'Q' || escaped == 'E') return Str{0, nullptr};
            bool alphanumeric = (u8)escaped >= 0x80 || ((escaped | 0x20) >= 'a' && (escaped | 0x20) <= 'z') ||
                                (escaped >= '0' && escaped <= '9');
            if (alphanumeric) {
                close_run();
                at = skip_escape(pattern, at);
            } else {
                add(pattern.data + at + 1, 1);
                at += 2;
            }
        } else if (c == '[') {
            close_run();
            at = skip_class(pattern, at);
        } else if (c == '(') {
            if (at + 1 < pattern.size &&
                (pattern.data[at + 1] == '*' ||
                 (pattern.data[at + 1] == '?' && at + 2 < pattern.size && strchr("imnsxJU^-", pattern.data[at + 2])))) {
                return Str{0, nullptr};
            }
            close_run();
            at = skip_group(pattern, at);
        } else if (c == '.' || c == '^' || c == '$' || c == ')') {
            close_run();
            at++;
        } else {
            u32 code_point;
            u32 length = utf8_decode(pattern.data + at, pattern.size - at, &code_point);
            if (!length) length = 1;
            add(pattern.data + at, length);
            at += length;
        }
    }
    close_run();
    return Str{best_size, best};
}

static void set_error(MatchError *error, int code, u64 offset) {
    PCRE2_UCHAR message[sizeof(error->message)];
    if (pcre2_get_error_message(code, message, sizeof(message)) < 0) snprintf((char *)message, sizeof(message), "error %d", code);
    snprintf(error->message, sizeof(error->message), "%s", (const char *)message);
    error->offset = offset;
}

static pcre2_code *compile_pattern(Str pattern, u32 flags, MatchError *error) {
    pcre2_compile_context *context = pcre2_compile_context_create(nullptr);
    if (context) pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    int code;
    PCRE2_SIZE offset;
    pcre2_code *compiled = pcre2_compile((PCRE2_SPTR)pattern.data, pattern.size, flags, &code, &offset, context);
    pcre2_compile_context_free(context);
    if (!compiled) set_error(error, code, offset);
    return compiled;
}

// Whole words: each neighbour of the match is the line's end or a character
// that is no word character, with the word characters the literal search
// counts (PCRE2's own \w leaves out marks).
static const char WORD_BEFORE[] = "(?:^|(?<=[^\\p{L}\\p{M}\\p{Nd}\\p{Pc}]))(?:";
static const char WORD_AFTER[] = ")(?=[^\\p{L}\\p{M}\\p{Nd}\\p{Pc}]|$)";

// PCRE2's first or last code unit as a one-byte literal, where case cannot
// change it: under caseless matching only a byte that is no letter, or an
// ASCII letter together with its other forms.
static Str required_code_unit(pcre2_code *code, bool caseless, char *byte) {
    const u32 kinds[][2] = {{PCRE2_INFO_FIRSTCODETYPE, PCRE2_INFO_FIRSTCODEUNIT},
                            {PCRE2_INFO_LASTCODETYPE, PCRE2_INFO_LASTCODEUNIT}};
    for (const auto &kind : kinds) {
        u32 type = 0, unit = 0;
        if (pcre2_pattern_info(code, kind[0], &type) != 0 || type != 1) continue;
        if (pcre2_pattern_info(code, kind[1], &unit) != 0 || unit > 0xFF) continue;
        if (caseless && unit >= 0x80) continue;
        *byte = (char)unit;
        return Str{1, byte};
    }
    return Str{0, nullptr};
}

static bool compile_regex(Arena *arena, Str pattern, bool fold, bool whole_word, Matcher *matcher, MatchError *error) {
    u32 flags = PCRE2_MULTILINE | PCRE2_UCP | (fold ? PCRE2_CASELESS : 0u);
    if (is_valid_utf8(pattern)) flags |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    pcre2_code *code = compile_pattern(pattern, flags, error);
    if (!code) return false;
    u32 lookbehind = 0;
    pcre2_pattern_info(code, PCRE2_INFO_MAXLOOKBEHIND, &lookbehind);
    matcher->regex_across_lines = lookbehind == 0 && !looks_beyond_match(pattern);
    if (whole_word) {
        Str parts[] = {S(WORD_BEFORE), pattern, S(WORD_AFTER), Str{0, nullptr}};
        Str wrapped = str_join(arena, parts);
        pcre2_code_free(code);
        code = wrapped.data ? compile_pattern(wrapped, flags, error) : nullptr;
        if (!code) return false;
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE); // without it, matching is slower but the same
    matcher->regex = code;
    bool caseless = fold || has_inline_options(pattern);
    Str literal = required_literal(arena, pattern);
    char unit;
    if (!literal.size) literal = required_code_unit(code, caseless, &unit);
    if (literal.size) matcher->has_literal = compile_literal(arena, literal, caseless, &matcher->literal);
    return true;
}

bool matcher_compile(Arena *arena, Str query, const MatchOptions &options, Matcher *matcher, MatchError *error) {
    *matcher = Matcher{};
    matcher->whole_word = options.whole_word;
    bool fold = options.ignore_case == IGNORE_CASE_YES ||
                (options.ignore_case == IGNORE_CASE_SMART && !query_has_upper_case(query, options.regex));
    if (options.regex) return compile_regex(arena, query, fold, options.whole_word, matcher, error);
    matcher->has_literal = compile_literal(arena, query, fold, &matcher->literal);
    return true;
}

void matcher_release(Matcher *matcher) {
    if (matcher->regex) pcre2_code_free(matcher->regex);
    matcher->regex = nullptr;
}

// Finding matches ---------------------------------------------------------------------

static u64 line_end_from(Str contents, u64 at) {
    const char *line_feed = (const char *)memchr(contents.data + at, '\n', contents.size - at);
    return line_feed ? (u64)(line_feed - contents.data) : contents.size;
}

// The first match of the pattern in the subject from offset. A JIT stack too
// small for the pattern is retried without the JIT.
static bool regex_match(const Matcher &matcher, pcre2_match_data *data, Str subject, u64 offset, u64 *start,
                        u64 *end) {
    int result = pcre2_match(matcher.regex, (PCRE2_SPTR)subject.data, subject.size, offset, 0, data, nullptr);
    if (result == PCRE2_ERROR_JIT_STACKLIMIT) {
        result = pcre2_match(matcher.regex, (PCRE2_SPTR)subject.data, subject.size, offset, PCRE2_NO_JIT, data, nullptr);
    }
    if (result < 0) return false;
    const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(data);
    *start = ovector[0];
    *end = ovector[1] > ovector[0] ? ovector[1] : ovector[0];
    return true;
}

// The first match in the first line from `from` that has one, each line
// matched on its own. Candidate lines are those holding the
// required literal. Without one, a pattern that cannot look past its match
// runs over the rest of the contents at once (with ^ and $ at line ends):
// every line's match is a match there, so lines before the first one found
// have none, and a match found within one line is that line's first; only
// a match that runs over a line feed sends its line to be matched alone.
static bool find_regex(const Matcher &matcher, pcre2_match_data *data, Str contents, u64 from, u64 *start, u64 *end) {
    const char *base = contents.data;
    while (from < contents.size) {
        u64 line_start = from, found_start, found_end;
        if (matcher.has_literal || matcher.regex_across_lines) {
            bool found = matcher.has_literal
                             ? find_literal(matcher.literal, false, contents, from, &found_start, &found_end)
                             : regex_match(matcher, data, contents, from, &found_start, &found_end);
            if (!found) return false;
            const char *previous = str_find_last(Str{found_start - from, (char *)base + from}, '\n');
            if (previous) line_start = (u64)(previous - base) + 1;
            if (!matcher.has_literal && found_end <= line_end_from(contents, found_start)) {
                *start = found_start;
                *end = found_end;
                return true;
            }
        }
        u64 line_end = line_end_from(contents, line_start);
        if (regex_match(matcher, data, Str{line_end - line_start, (char *)base + line_start}, 0, &found_start,
                        &found_end)) {
            *start = line_start + found_start;
            *end = line_start + found_end;
            return true;
        }
        from = line_end + 1;
    }
    return false;
}

bool match_scratch_create(const Matcher &matcher, MatchScratch *scratch) {
    scratch->data = matcher.regex ? pcre2_match_data_create(1, nullptr) : nullptr;
    return !matcher.regex || scratch->data;
}

void match_scratch_free(MatchScratch *scratch) {
    if (scratch->data) pcre2_match_data_free(scratch->data);
    scratch->data = nullptr;
}

bool matcher_find(const Matcher &matcher, const MatchScratch &scratch, Str contents, u64 from, u64 *start, u64 *end) {
    if (matcher.regex) return find_regex(matcher, scratch.data, contents, from, start, end);
    return matcher.has_literal && find_literal(matcher.literal, matcher.whole_word, contents, from, start, end);
}
