// Finding the lines of a query: the matcher finds the next match, and line
// feeds are counted only between matches.
#include "search/scan.h"

#include <cstring>

#include "foundation/utf8.h"

typedef u8 Bytes16 __attribute__((vector_size(16)));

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

void scan_lines(const Matcher &matcher, Str contents, LineFound found, void *context) {
    MatchScratch scratch;
    if (!match_scratch_create(matcher, &scratch)) return;
    const char *base = contents.data;
    // Line feeds before `counted` are already in `row`.
    u64 from = 0, counted = 0, row = 1, line_start = 0;
    u64 start, end;
    while (from < contents.size && matcher_find(matcher, scratch, contents, from, &start, &end)) {
        row += count_line_feeds(base + counted, start - counted);
        const char *previous = str_find_last(Str{start - counted, (char *)base + counted}, '\n');
        if (previous) line_start = (u64)(previous - base) + 1;
        const char *line_feed = (const char *)memchr(base + start, '\n', contents.size - start);
        u64 line_end = line_feed ? (u64)(line_feed - base) : contents.size;
        found(context, start, end - start, line_start, line_end, row);
        if (!line_feed) break;
        from = counted = line_start = line_end + 1;
        row++;
    }
    match_scratch_free(&scratch);
}

// Bytes of a far match's line kept before it.
static const u64 ROW_CONTEXT = 20;

u64 row_window_start(Str line, u64 match, u64 match_end) {
    if (match_end <= ROW_TEXT_LIMIT) return 0;
    return utf8_boundary_at_or_before(line, match > ROW_CONTEXT ? match - ROW_CONTEXT : 0);
}

// A line holds no line feed: white space at its ends is blanks and a
// carriage return.
Str row_text(Arena *arena, Str line, u64 from, bool as_printed, u64 *dropped) {
    if (from > line.size) from = line.size;
    u64 end = line.size - from < ROW_TEXT_LIMIT ? line.size : from + ROW_TEXT_LIMIT;
    if (!as_printed) end = utf8_boundary_at_or_before(line, end);
    while (end > from && char_is_white_space(line.data[end - 1])) end--;
    u64 start = from;
    while (start < end && char_is_white_space(line.data[start])) start++;
    if (dropped) *dropped = start;
    Str text = str_copy(arena, Str{end - start, line.data + start});
    for (u64 i = 0; as_printed && i < text.size; i++) {
        if (text.data[i] == '\t') text.data[i] = ' ';
    }
    return text;
}

void row_match_span(u64 dropped, u64 text_size, u64 match, u64 match_size, u32 *start, u32 *size) {
    u64 text_end = dropped + text_size;
    u64 first = match < dropped ? dropped : match > text_end ? text_end : match;
    u64 last = match + match_size < first ? first : match + match_size > text_end ? text_end : match + match_size;
    *start = (u32)(first - dropped);
    *size = (u32)(last - first);
}
