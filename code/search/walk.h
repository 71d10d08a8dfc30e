// The folder walk and the matching of its files: every file below a folder
// is read and scanned, a folder's files before its subfolders, depth first,
// in listing order, and each matching line is appended to the result stores.
#pragma once

#include "foundation/base.h"
#include "search/match.h"
#include "search/ignore_files.h"
#include "search/search.h"

// What decides which entries of a folder are searched: the ignore rules in
// force there, and whether one of the folders down to it matched a plain
// pattern of the file filter (then all files below it pass the filter).
struct FolderSelection {
    FolderRules rules;
    bool filter_included;
};

// The state of one walk, passed to every step, so walks share nothing.
struct Walk {
    Arena *arena;       // paths, folder and name copies, row texts
    Matcher matcher;    // the query, compiled
    SearchOptions options;
    Str top;            // the searched folder as the request gave it
    Array ancestors;    // OsFileId of every folder on the current walk path
    Str folder_source;  // the last folder a file was recorded for
    Str folder_copy;    // and the copy its ResultFiles share
    IgnoreFiles ignore_files;   // the ignore files read, in the walk's arena
    IgnoreRules filter;         // the file filter, compiled
    bool filter_has_plain;
    const FolderSelection *selection; // the folder whose entries are being handled
};

// Walks folder and appends the rows of its files; stops early when a new
// request is raised. A query the matcher refuses (an invalid pattern) is
// published instead and nothing is walked. The walk's ancestors are kept
// from walk to walk.
void walk_search(Walk *walk, Str folder, Str query, const SearchOptions &options);

// Entry callbacks for os_list_folder with a Walk as context; each stops the
// listing when a new request has been raised. match_file reads and scans a
// file; walk_subfolder walks into a subfolder, files first.
bool match_file(void *walk, Str folder, Str name, u64 size, u8 kind);
bool walk_subfolder(void *walk, Str folder, Str name, u64 size, u8 kind);
