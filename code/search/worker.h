// The hand-off between the interface and the search worker: the request the
// interface raises, its taking by the worker and the job it runs.
#pragma once

#include "foundation/base.h"
#include "search/search.h"

// One taken request: its texts, copied into the job's arena, and its options.
struct SearchJob {
    Str path;
    Str query;
    SearchOptions options;
};

// Takes the pending request. False when none is pending (search_requested was
// raised without one, or the request was already taken). Otherwise the
// stores are emptied (see results_retire), the job's arena is reset and the
// request's texts are copied into it.
bool search_take_request(SearchJob *job);

// One job for a taken request: a search when the path names an existing
// path without a trailing "/", or a root when the options ask for one
// (nothing when the query is empty), otherwise the completions of the path.
void run_search_job(const SearchJob &job);

// Raises a request and runs its job to the end on the calling thread. The
// rows are then read like the worker's.
void search_run_now(Str path, Str query, const SearchOptions &options);
