// The status line's words: what the search of the shown rows did so far, why
// it did not run, or that a click command could not start.
#pragma once

#include "foundation/base.h"
#include "search/search.h"

// Everything the status line tells of, gathered once per drawn frame.
struct StatusFacts {
    SearchSummary search;
    u64 completions;    // folders offered for a path that names none
    Str folder;         // the searched path, "~" expanded
    Str pattern_error;  // why the query was refused; empty when it was not
    u64 pattern_offset; // where in the query the pattern stopped making sense
    Str failed_command; // the program of a click command that could not start
    bool paste_unreadable; // the last paste could not read the clipboard
};

// Appends the status text: "searching…" with the counts so far, "12 matches
// in 3 files" or "no matches" with the files searched, those skipped and the
// time and the memory the kept trees take, "folder not found: …", the
// pattern's error, "could not start: …", "could not read the clipboard".
// Numbers have "," between thousands; 1 takes the singular. Empty when there
// is nothing to say (no query yet).
void status_text(const StatusFacts &facts, StrBuf *out);

// 1234567 as "1,234,567".
void append_count(StrBuf *out, u64 value);
