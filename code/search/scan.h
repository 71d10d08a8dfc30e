// The scan of file contents for the lines that hold a match: pure functions
// over bytes, shared by every thread that scans.
#pragma once

#include "foundation/base.h"
#include "search/match.h"

// A row shows at most this many bytes of its line.
static const u64 ROW_TEXT_LIMIT = 400;

// The bytes of its line a row is made from (see row_window_start): one more
// than a row shows, so that its end can be cut where a UTF-8 character
// starts.
static const u64 ROW_WINDOW = ROW_TEXT_LIMIT + 1;

// found is called once per line that holds a match, with the file offsets
// of the line's first match (and its length) and of the line's start, the
// bytes of the line a row is made from (up to ROW_WINDOW of them, fewer
// where the line ends first) and where they start in the line, and the
// line's 1-based number.
typedef void (*LineFound)(void *context, u64 match, u64 match_size, u64 line_start, Str window, u64 window_start,
                          u64 row);

// Contents scanned in blocks give the rows of the contents scanned whole.
// A block is scanned up to its last line feed; the line it ends inside is
// kept for the next block, unless it is longer than keep_limit: then it is
// searched in pieces, the last bytes of each kept for a match across two,
// its first bytes copied aside for the row. In such a line a literal is
// found as in whole contents; a pattern sees each piece as the line.
struct BlockScan {
    u64 keep_limit;
    u64 start;        // file offset of the data's first byte
    u64 row;          // number of the line the data starts in
    u64 line_start;   // file offset where that line starts
    bool skip_line;   // the line of the last match goes on past the data
    bool line_begun;  // the data starts inside a line, not at its start
    bool rows_as_printed; // windows start at the line's start (see SearchOptions)
    u64 head_size;    // the first bytes of that line
    char head[ROW_WINDOW];
};
// keep_limit: at least ROW_WINDOW and the longest literal match.
void block_scan_begin(BlockScan *scan, u64 keep_limit, bool rows_as_printed);
// data: what the last call kept, then the bytes read since; last: nothing
// follows. Returns how many bytes at the end of data to keep: the caller
// moves them to the front of the next data. At most keep_limit are kept.
u64 block_scan(BlockScan *scan, const Matcher &matcher, const MatchScratch &scratch, Str data, bool last,
               LineFound found, void *context);
// The keep limit for a matcher: enough for any literal match, and lines of
// up to a quarter of a megabyte kept whole.
u64 block_scan_keep_limit(const Matcher &matcher);

// The whole contents as one block, rows as printed.
void scan_lines(const Matcher &matcher, Str contents, LineFound found, void *context);

// Where the text of a row begins in its line: at the line's start when the
// match (offsets in the line) ends within the first ROW_TEXT_LIMIT bytes,
// else shortly before the match, where a UTF-8 character starts.
u64 row_window_start(Str line, u64 match, u64 match_end);

// Writes to `to` (room for ROW_TEXT_LIMIT bytes, no NUL) the text a row
// shows for a line and returns its size: at most ROW_TEXT_LIMIT bytes from
// `from`, without surrounding spaces, tabs and carriage returns. As printed
// (the command line's TEXT), inner tabs turn into spaces; else the tabs stay
// and the end is cut where a UTF-8 character starts. dropped, unless null,
// receives how many bytes of the line lie before the text.
u64 row_text_write(char *to, Str line, u64 from, bool as_printed, u64 *dropped);

// Where a match (its offset in the line and size) lies in the row's text
// made from that line: the part of it within the text; an empty span at the
// text's end when the match lies beyond it.
void row_match_span(u64 dropped, u64 text_size, u64 match, u64 match_size, u32 *start, u32 *size);
