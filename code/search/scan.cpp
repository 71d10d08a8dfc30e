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

static const u64 KEPT_LINE_LIMIT = 256 * 1024;

u64 block_scan_keep_limit(const Matcher &matcher) {
    // A folded character matches forms of up to four bytes each.
    u64 literal = matcher.regex ? 0 : matcher.literal.folded ? matcher.literal.char_count * 4 : matcher.literal.bytes.size;
    return literal > KEPT_LINE_LIMIT ? literal : KEPT_LINE_LIMIT;
}

void block_scan_begin(BlockScan *scan, u64 keep_limit, bool rows_as_printed) {
    *scan = BlockScan{};
    scan->keep_limit = keep_limit < ROW_TEXT_LIMIT + 1 ? ROW_TEXT_LIMIT + 1 : keep_limit;
    scan->rows_as_printed = rows_as_printed;
    scan->row = 1;
}

// Bytes of a far match's line kept before it.
static const u64 ROW_CONTEXT = 20;

// The bytes a row takes from its line for the match at data positions
// [match, match_end): from the line's start when the match ends within a
// row's width (or rows are as printed), else from shortly before the match.
// The line's bytes at hand lie in data from avail (its start, or the data's
// start when it began before: then its first bytes are the head) to
// line_end.
static Str row_window(const BlockScan *scan, Str data, u64 avail, u64 line_end, u64 match, u64 match_end,
                      u64 *window_start) {
    u64 avail_in_line = scan->start + avail - scan->line_start;
    u64 match_in_line = scan->start + match - scan->line_start;
    Str part = {line_end - avail, data.data + avail};
    if (scan->rows_as_printed || scan->start + match_end - scan->line_start <= ROW_TEXT_LIMIT) {
        *window_start = 0;
        if (avail_in_line > 0) return Str{scan->head_size, (char *)scan->head};
        return Str{part.size < ROW_WINDOW ? part.size : ROW_WINDOW, part.data};
    }
    // Bytes before the data are gone: only a pattern's long match starts
    // its row later than a whole line would.
    u64 from = match_in_line > ROW_CONTEXT ? match_in_line - ROW_CONTEXT : 0;
    if (from < avail_in_line) from = avail_in_line;
    u64 at = utf8_boundary_at_or_before(part, from - avail_in_line);
    *window_start = avail_in_line + at;
    return Str{part.size - at < ROW_WINDOW ? part.size - at : ROW_WINDOW, part.data + at};
}

// The matches of the complete lines of data from `from` up to `end` (a line
// feed's end, or the data's end): each line's first, rows counted between
// them. Returns false when a match's line runs on past `end` (only when it
// is the data's end): the rest of it holds no more rows. After the last
// data the rows and lines after the last match are not counted: nothing
// follows that would need them.
static bool scan_region(BlockScan *scan, const Matcher &matcher, const MatchScratch &scratch, Str data, u64 from,
                        u64 end, bool last, LineFound found, void *context) {
    const char *base = data.data;
    Str region = {end, data.data};
    u64 counted = from, line_at = from;
    bool begun = scan->line_begun;
    if (!begun) scan->line_start = scan->start + from;
    u64 start, match_end;
    while (from < end && matcher_find(matcher, scratch, region, from, &start, &match_end)) {
        scan->row += count_line_feeds(base + counted, start - counted);
        const char *previous = str_find_last(Str{start - counted, (char *)base + counted}, '\n');
        if (previous) {
            line_at = (u64)(previous - base) + 1;
            scan->line_start = scan->start + line_at;
            begun = false;
        }
        const char *line_feed = (const char *)memchr(base + start, '\n', end - start);
        u64 window_start;
        Str window = row_window(scan, region, begun ? 0 : line_at, line_feed ? (u64)(line_feed - base) : end, start,
                                match_end, &window_start);
        found(context, scan->start + start, match_end - start, scan->line_start, window, window_start, scan->row);
        if (!line_feed) return false;
        from = counted = line_at = (u64)(line_feed - base) + 1;
        scan->line_start = scan->start + line_at;
        begun = false;
        scan->row++;
    }
    if (last) return true;
    scan->row += count_line_feeds(base + counted, end - counted);
    const char *previous = str_find_last(Str{end - counted, (char *)base + counted}, '\n');
    if (previous) {
        scan->line_start = scan->start + (u64)(previous - base) + 1;
        begun = false;
    }
    scan->line_begun = begun;
    return true;
}

u64 block_scan(BlockScan *scan, const Matcher &matcher, const MatchScratch &scratch, Str data, bool last,
               LineFound found, void *context) {
    const char *base = data.data;
    u64 size = data.size, from = 0;
    if (scan->skip_line) {
        // The rest of the last match's line holds no row.
        const char *line_feed = (const char *)memchr(base, '\n', size);
        if (!line_feed) {
            scan->start += size;
            return 0;
        }
        from = (u64)(line_feed - base) + 1;
        scan->row++;
        scan->skip_line = false;
        scan->line_begun = false;
    }
    // Complete lines only, unless nothing follows.
    u64 end = size;
    if (!last) {
        const char *line_feed = str_find_last(Str{size - from, (char *)base + from}, '\n');
        end = line_feed ? (u64)(line_feed - base) + 1 : from;
    }
    if (!scan_region(scan, matcher, scratch, data, from, end, last, found, context)) {
        scan->skip_line = !last;
        scan->start += size;
        return 0;
    }
    if (last) return 0;
    u64 keep_from = end;
    if (size - end > scan->keep_limit) {
        // A line longer than the limit: search what is here, keep its head
        // and the bytes where a match may cross into the next data.
        if (!scan->line_begun) {
            memcpy(scan->head, data.data + end, ROW_WINDOW);
            scan->head_size = ROW_WINDOW;
        }
        // A literal match that starts in the kept bytes is found again there.
        u64 start, match_end;
        Str piece = {size, data.data};
        if (matcher_find(matcher, scratch, piece, end, &start, &match_end) &&
            (matcher.regex || start < size - scan->keep_limit)) {
            u64 window_start;
            Str window = row_window(scan, data, scan->line_begun ? 0 : end, size, start, match_end, &window_start);
            found(context, scan->start + start, match_end - start, scan->line_start, window, window_start, scan->row);
            scan->skip_line = true;
            scan->start += size;
            return 0;
        }
        keep_from = size - scan->keep_limit;
        scan->line_begun = true;
    }
    scan->start += keep_from;
    return size - keep_from;
}

void scan_lines(const Matcher &matcher, Str contents, LineFound found, void *context) {
    MatchScratch scratch;
    if (!match_scratch_create(matcher, &scratch)) return;
    BlockScan scan;
    block_scan_begin(&scan, block_scan_keep_limit(matcher), true);
    block_scan(&scan, matcher, scratch, contents, true, found, context);
    match_scratch_free(&scratch);
}

u64 row_window_start(Str line, u64 match, u64 match_end) {
    if (match_end <= ROW_TEXT_LIMIT) return 0;
    return utf8_boundary_at_or_before(line, match > ROW_CONTEXT ? match - ROW_CONTEXT : 0);
}

// A line holds no line feed: white space at its ends is blanks and a
// carriage return.
static Str row_text_part(Str line, u64 from, bool as_printed, u64 *dropped) {
    if (from > line.size) from = line.size;
    u64 end = line.size - from < ROW_TEXT_LIMIT ? line.size : from + ROW_TEXT_LIMIT;
    if (!as_printed) end = utf8_boundary_at_or_before(line, end);
    while (end > from && char_is_white_space(line.data[end - 1])) end--;
    u64 start = from;
    while (start < end && char_is_white_space(line.data[start])) start++;
    if (dropped) *dropped = start;
    return Str{end - start, line.data + start};
}

static void tabs_as_spaces(char *text, u64 size) {
    char *end = text + size;
    for (char *tab = (char *)memchr(text, '\t', size); tab; tab = (char *)memchr(tab + 1, '\t', (u64)(end - tab - 1))) {
        *tab = ' ';
    }
}

u64 row_text_write(char *to, Str line, u64 from, bool as_printed, u64 *dropped) {
    Str part = row_text_part(line, from, as_printed, dropped);
    memcpy(to, part.data, part.size);
    if (as_printed) tabs_as_spaces(to, part.size);
    return part.size;
}

void row_match_span(u64 dropped, u64 text_size, u64 match, u64 match_size, u32 *start, u32 *size) {
    u64 text_end = dropped + text_size;
    u64 first = match < dropped ? dropped : match > text_end ? text_end : match;
    u64 last = match + match_size < first ? first : match + match_size > text_end ? text_end : match + match_size;
    *start = (u32)(first - dropped);
    *size = (u32)(last - first);
}
