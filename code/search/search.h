// The search engine's side of the program: result records, the flags shared
// by the interface thread and the search worker, the request the interface
// raises and the reading of the result stores from the interface thread.
#pragma once

#include <atomic>

#include "foundation/base.h"
#include "search/match.h"

// One per file with rows; the files read without any are only counted.
struct ResultFile {
    Str folder; // "/" separators, no trailing "/" but a root's ("/", "C:/")
    Str name;
};

// One per row of the result list: a header introducing a file, or a match.
struct ResultLine {
    u8 is_file_header;
    u32 file_index; // position in the result files
    u64 row;        // 1-based line number
    u64 column;     // 1-based byte position of the match in its line
    u64 byte;       // 0-based byte offset of the match in the file
    Str text;       // at most 400 bytes of the line, trimmed; empty for headers
    u32 match_start; // the match within text: its first byte
    u32 match_size;  // and its bytes that text holds (0 beyond the text's end)
    u8 text_cut;     // text begins inside its line, shortly before a far match
};

// Shared flags: plain release stores and acquire loads.
extern std::atomic<u8> search_requested; // the interface stores 1, the worker 0
extern std::atomic<u8> search_running;   // a folder search is in progress
extern std::atomic<u8> needs_redraw;     // the window must be drawn again
extern std::atomic<i32> result_scroll;   // index of the first result row shown

// What a search takes besides its two texts. It travels with the request, so
// the search reads no settings of its own.
struct SearchOptions {
    u64 max_file_size = 10000000; // bytes; a larger file is not read; 0 means no limit
    MatchOptions match;           // how the query matches
    bool use_ignore_files = true;  // .gitignore in git trees, .ignore, git's exclude files; never .git
    bool skip_binary_files = true; // a NUL in the first 8000 bytes
    Str file_filter = {};          // patterns separated by spaces; copied with the request
    // Rows as the command line prints them: the line's first 400 bytes,
    // tabs as spaces; else the part around the match, tabs kept.
    bool rows_as_printed = false;
    u32 threads = 0;              // threads that read and scan files; 0: one per usable core
    // A path that is a root alone ("/", "//", "C:/") is searched instead of
    // having its folders listed, as any other path ending in "/" has.
    bool search_bare_root = false;
    // MB of searched folders kept in memory between searches: below 0 a
    // quarter of the physical memory, at most 4096; 0 keeps nothing.
    i64 memory_cache_mb = 0;
};

// Interface thread: after every change of the path or query text. Publishes
// copies of both texts and the options, hides the current rows, raises
// needs_redraw and search_requested. Never waits for the worker.
void search_request(Str path, Str query, const SearchOptions &options);

// The worker thread's routine (argument ignored); never returns.
struct OsThread;
void search_worker(OsThread *thread);

// Reading the stores on the interface thread. Everything read between
// results_begin_read and results_end_read stays valid until results_end_read,
// whatever the worker does meanwhile. Every drawn frame is one such span.
void results_begin_read();
void results_end_read();
u64 result_line_count();
const ResultLine *result_line(u64 index);
const ResultFile *result_file(u32 index);
u32 result_file_count(); // files with rows so far
u64 completion_match_count();
Str completion_match(u64 index);
u64 completion_other_count();
Str completion_other(u64 index);

// How far the job of the rows' request got, for the status line.
enum SearchState : u8 {
    SEARCH_WAITING,   // the latest request is not taken yet
    SEARCH_NO_QUERY,  // the path names a folder and the query is empty
    SEARCH_RUNNING,
    SEARCH_FINISHED,
    SEARCH_NO_FOLDER, // the path names no folder: its completions are listed
};
// Files passed over, by why.
enum SkipReason : u8 { SKIPPED_BINARY, SKIPPED_IGNORED, SKIPPED_TOO_LARGE, SKIPPED_UNREADABLE, SKIP_REASONS };
struct SearchSummary {
    u8 state; // SearchState
    u64 matches;
    u64 files_with_matches;
    u64 files_searched;
    u64 skipped[SKIP_REASONS];
    u64 elapsed_us; // of a finished search
    u64 memory_kept; // bytes of searched trees kept in memory; 0: none
};
// Inside a reading span: the counts so far of the rows' request (all 0 and
// SEARCH_WAITING while the latest request is not taken).
SearchSummary result_summary();
// Why the query of the rows' request started no search (an invalid
// pattern): PCRE2's message and the offset in the pattern where it stopped.
// False when the query was accepted.
bool result_query_error(Str *message, u64 *offset);
