// The search worker's jobs: the folder walk with line matching, and the
// listing of folder completions. They run on the worker thread, or on the
// calling thread through search_run_now.
#pragma once

#include "foundation/base.h"
#include "search/search.h"

// Entry callbacks for os_list_folder. Each stops the listing when a new
// request has been raised.
// match_file reads and scans a folder's files; walk_subfolder walks into its
// subfolders, files first and depth first; collect_completion sorts a
// folder's subfolders into the completion matches and others.
bool match_file(Str folder, Str name, u64 size, bool is_folder);
bool walk_subfolder(Str folder, Str name, u64 size, bool is_folder);
bool collect_completion(Str folder, Str name, u64 size, bool is_folder);

// One job for a taken request: a search when the path names an existing
// path without a trailing "/" (nothing when the query is empty), otherwise
// the completions of the path.
struct SearchJob;
void run_search_job(const SearchJob &job);

// Raises a request and runs its job to the end on the calling thread. The
// rows are then read like the worker's.
void search_run_now(Str path, Str query, const SearchOptions &options);

// The scan of one file's contents: found is called once per line holding the
// query, with the position of the line's first match, the line's start and
// end (its line feed or the end of the contents) and its 1-based number. An
// empty query matches nothing.
typedef void (*LineFound)(void *context, u64 match, u64 line_start, u64 line_end, u64 row);
void scan_lines(Str contents, Str query, LineFound found, void *context);

// The text a row shows for a line: at most its first 400 bytes, without
// surrounding spaces, tabs and carriage returns, inner tabs turned into
// spaces; NUL-terminated in the arena.
Str row_text(Arena *arena, Str line);
