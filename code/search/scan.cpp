// Finding the lines of a query: candidates from the query's two rarest
// bytes, the full comparison only there, and line feeds counted only between
// matches.
#include "search/scan.h"

#include <cstring>

// Bytes ordered from most to least common in text and source code; bytes
// not listed are rarer still.
static const char COMMON_BYTES[] =
    " etaoinsrlhdcumpfgybw.,;_()=\n\t\"-/*0123456789xvkTSEARINCOLDPMFjqzB{}:[]<>#&!'+|%HUGWVYKXJQZ\\@$?~^`";

static u64 byte_rarity(char byte) {
    const char *listed = (const char *)memchr(COMMON_BYTES, byte, sizeof(COMMON_BYTES) - 1);
    return listed ? (u64)(listed - COMMON_BYTES) : sizeof(COMMON_BYTES);
}

// Candidates are positions where the query's two rarest bytes (by position)
// both sit where they belong; only those get the full comparison. A query of
// one byte uses the same byte twice.
struct BytePair {
    u64 first_offset, second_offset;
    u8 first, second;
};

static BytePair rarest_pair(Str query) {
    u64 first = 0;
    for (u64 i = 1; i < query.size; i++) {
        if (byte_rarity(query.data[i]) > byte_rarity(query.data[first])) first = i;
    }
    u64 second = first == 0 && query.size > 1 ? 1 : 0;
    for (u64 i = 0; i < query.size; i++) {
        if (i != first && byte_rarity(query.data[i]) > byte_rarity(query.data[second])) second = i;
    }
    return BytePair{first, second, (u8)query.data[first], (u8)query.data[second]};
}

typedef u8 Bytes16 __attribute__((vector_size(16)));
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "lane 0 is the lowest byte of a word");

// The first position from `from` up to `last` where the pair matches, or
// last + 1, testing sixteen positions at once; every byte read lies below
// last + the query's size.
static u64 pair_scan(const char *base, u64 from, u64 last, const BytePair &pair) {
    const Bytes16 first = (Bytes16){} + pair.first, second = (Bytes16){} + pair.second;
    u64 at = from;
    for (; at + 15 <= last; at += 16) {
        Bytes16 a, b;
        memcpy(&a, base + at + pair.first_offset, 16);
        memcpy(&b, base + at + pair.second_offset, 16);
        Bytes16 both = (Bytes16)(a == first) & (Bytes16)(b == second);
        u64 low, high;
        memcpy(&low, &both, 8);
        memcpy(&high, (const u8 *)&both + 8, 8);
        if (low) return at + (u64)__builtin_ctzll(low) / 8;
        if (high) return at + 8 + (u64)__builtin_ctzll(high) / 8;
    }
    for (; at <= last; at++) {
        if ((u8)base[at + pair.first_offset] == pair.first && (u8)base[at + pair.second_offset] == pair.second) break;
    }
    return at;
}

// memchr skips fast to the rarest byte; where that byte turns out to be
// common (a false candidate right after the last one), the pair is tested
// sixteen positions at a time for the next stretch instead.
static const u64 PAIR_STRETCH = 4096;

static u64 next_candidate(const char *base, u64 from, u64 last, const BytePair &pair) {
    u64 at = from;
    while (at <= last) {
        const char *hit = (const char *)memchr(base + at + pair.first_offset, pair.first, last - at + 1);
        if (!hit) return last + 1;
        u64 candidate = (u64)(hit - base) - pair.first_offset;
        if ((u8)base[candidate + pair.second_offset] == pair.second) return candidate;
        if (candidate - at >= 16) {
            at = candidate + 1;
            continue;
        }
        u64 stretch_end = last - candidate > PAIR_STRETCH ? candidate + PAIR_STRETCH : last;
        u64 found = pair_scan(base, candidate + 1, stretch_end, pair);
        if (found <= stretch_end) return found;
        at = stretch_end + 1;
    }
    return last + 1;
}

// Sixteen bytes at a time: each lane of `lanes` counts the line feeds seen
// at its position, for at most 255 blocks before they are added up.

static u64 count_line_feeds(const char *bytes, u64 size) {
    u64 count = 0, i = 0;
    while (i + 16 <= size) {
        Bytes16 lanes = {};
        for (u32 block = 0; block < 255 && i + 16 <= size; block++, i += 16) {
            Bytes16 chunk;
            memcpy(&chunk, bytes + i, 16);
            lanes -= (Bytes16)(chunk == (Bytes16){} + '\n');
        }
        for (u32 lane = 0; lane < 16; lane++) count += lanes[lane];
    }
    for (; i < size; i++) count += bytes[i] == '\n';
    return count;
}

// Finds each line's first match from candidates of the rarest byte pair and
// counts line feeds only between matches; the rows are those of a
// byte-by-byte scan.
void scan_lines(Str contents, Str query, LineFound found, void *context) {
    u64 q = query.size, size = contents.size;
    if (q == 0 || size < q) return;
    const char *base = contents.data;
    BytePair pair = rarest_pair(query);
    u64 last = size - q; // the last position a match can start at
    // Line feeds before `counted` are already in `row`.
    u64 from = 0, counted = 0, row = 1, line_start = 0;
    while (from <= last) {
        u64 at = next_candidate(base, from, last, pair);
        if (at > last) return;
        if (memcmp(base + at, query.data, q) != 0) {
            from = at + 1;
            continue;
        }
        row += count_line_feeds(base + counted, at - counted);
        const char *previous = str_find_last(Str{at - counted, (char *)base + counted}, '\n');
        if (previous) line_start = (u64)(previous - base) + 1;
        const char *line_feed = (const char *)memchr(base + at, '\n', size - at);
        u64 line_end = line_feed ? (u64)(line_feed - base) : size;
        found(context, at, line_start, line_end, row);
        if (!line_feed) return;
        from = counted = line_start = line_end + 1;
        row++;
    }
}

static bool is_row_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

Str row_text(Arena *arena, Str line) {
    u64 end = line.size < ROW_TEXT_LIMIT ? line.size : ROW_TEXT_LIMIT;
    while (end > 0 && is_row_blank(line.data[end - 1])) end--;
    u64 start = 0;
    while (start < end && is_row_blank(line.data[start])) start++;
    Str text = str_copy(arena, Str{end - start, line.data + start});
    for (u64 i = 0; i < text.size; i++) {
        if (text.data[i] == '\t') text.data[i] = ' ';
    }
    return text;
}
