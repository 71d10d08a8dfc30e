// The scan of file contents for the lines that hold a query: pure functions
// over bytes, shared by every thread that scans.
#pragma once

#include "foundation/base.h"
#include "search/match.h"

// A row shows at most this many bytes of its line.
static const u64 ROW_TEXT_LIMIT = 400;

// found is called once per line that holds a match, with the line's first
// match (its position and length), the line's start and end (its line feed
// or the end of the contents) and its 1-based number.
typedef void (*LineFound)(void *context, u64 match, u64 match_size, u64 line_start, u64 line_end, u64 row);
void scan_lines(const Matcher &matcher, Str contents, LineFound found, void *context);

// Where the text of a row begins in its line: at the line's start when the
// match (offsets in the line) ends within the first ROW_TEXT_LIMIT bytes,
// else shortly before the match, where a UTF-8 character starts.
u64 row_window_start(Str line, u64 match, u64 match_end);

// The text a row shows for a line: at most ROW_TEXT_LIMIT bytes from `from`,
// without surrounding spaces, tabs and carriage returns; NUL-terminated in
// the arena. As printed (the command line's TEXT), inner tabs turn into
// spaces; else the tabs stay and the end is cut where a UTF-8 character
// starts. dropped, unless null, receives how many bytes of the line lie
// before the text.
Str row_text(Arena *arena, Str line, u64 from, bool as_printed, u64 *dropped);

// Where a match (its offset in the line and size) lies in the row's text
// made from that line: the part of it within the text; an empty span at the
// text's end when the match lies beyond it.
void row_match_span(u64 dropped, u64 text_size, u64 match, u64 match_size, u32 *start, u32 *size);
