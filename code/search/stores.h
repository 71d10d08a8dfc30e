// The search worker's side of the result stores.
#pragma once

#include "foundation/base.h"
#include "search/search.h"
#include "search/walk.h"

// Interface thread, when it raises a request: hides the rows shown so far
// (only the latest request's rows are shown) and returns the request's
// sequence number.
u64 results_hide_for_request();

// Worker, when it takes the request with that sequence number: every store is
// emptied and the rows shown so far are retired, waiting, if need be, until
// the interface has finished reading them. Afterwards nothing the interface
// reads points into what the previous job allocated.
void results_retire(u64 request);

// How many requests have been taken since the process started.
u64 search_requests_taken();

// Appends for the worker; each element is complete before it becomes
// visible. False when the store cannot grow: the element is lost.
bool append_result_file(const ResultFile &file, u32 *index);
bool append_result_line(const ResultLine &line);
bool append_completion(bool matches_prefix, Str name);
// The job's progress for the status line; the count of matches follows the
// appends. Reset when the next request is taken.
void publish_search_state(SearchState state, u64 elapsed_us);
void count_searched_file();
void count_skipped_file(SkipReason reason);
// The bytes the memory cache holds, for the status line; kept across jobs.
void publish_memory_kept(u64 bytes);
// The query of the taken request was refused; cleared when the next one is
// taken.
void publish_query_error(const MatchError &error);

// Raises needs_redraw and wakes the interface's wait when it was not raised.
void search_request_redraw();

// Hands a search's findings to the stores: the count of files read, and for
// a file with rows a ResultFile and a header row before its first match row;
// record and row texts in the arena.
struct StoreWriter {
    Arena *arena;
    u64 typed_size;  // bytes of the searched folder as typed
    Str folder_source; // the last recorded file's folder as the walk gave it
    Str folder_shown;  // and as its ResultFile shows it, shared by a folder's files
    FilePath opened;   // the last file opened, until its first row comes
    bool opened_fits;  // it is in opened and has no record yet
    u32 file_index;    // its record; UINT32_MAX while it has none
};
SearchOutput store_writer_output(StoreWriter *writer);
