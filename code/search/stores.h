// The search worker's side of the result stores and of the request handshake.
#pragma once

#include "foundation/base.h"
#include "search/search.h"

// Every string of the current job: the texts of the request, paths, copies
// of folder and file names and row texts. Reset when a request is taken.
extern Arena search_arena;

// One taken request: its texts, copied into search_arena, and its options.
struct SearchJob {
    Str path;
    Str query;
    SearchOptions options;
};

// Takes the pending request. False when none is pending (search_requested was
// raised without one, or the request was already taken). Otherwise the rows
// shown so far are retired (waiting, if need be, until the interface has
// finished reading them), every store is emptied, search_arena is reset and
// the request's texts are copied into it.
bool search_take_request(SearchJob *job);

// How many requests have been taken since the process started.
u64 search_requests_taken();

// Appends for the worker; each element is complete before it becomes
// visible. False when the store cannot grow: the element is lost.
bool append_result_file(const ResultFile &file, u32 *index);
bool append_result_line(const ResultLine &line);
bool append_completion(bool matches_prefix, Str name);
