// Searching a tree kept in memory: its files chosen as the walk of the disk
// chooses them, then scanned on the scanning threads in chunks of files that
// follow each other in walk order, each file from its kept contents or read
// from the disk, the findings handed over in walk order.
#pragma once

#include "search/cache_refresh.h"
#include "search/walk.h"

// The listing of one folder that a kept tree's refresh takes: the files and
// folders os_list_folder gives, in its order (context unused).
void list_folder_entries(void *context, Str folder, ListedEntry found, void *found_context);

// What one search of a kept tree reuses from the one before: the chosen
// files, their folders, the chunks, and the findings of chunks waiting for
// their turn. The same tree, unchanged, with the same ignore files and file
// filter, gives the same files: they are chosen again only when one of
// these changed.
struct ChunkFindings;
struct KeptSearch {
    Array files;   // KeptFile, in walk order
    Array folders; // Str, the folders of those files, in paths
    Array chunks;  // u32, the first file of each chunk
    ChunkFindings *findings;
    u32 findings_count;
    u64 ring_growth; // bytes the findings' places grew by and kept
    Arena paths;   // the folders' paths and the probes'
    IgnoreProbes probes; // the ignore files the choice read, and looked for
    const CachedTree *chosen_tree; // null: none chosen
    u64 chosen_born, chosen_edits;
    bool chosen_with_ignore_files;
    StrBuf chosen_filter;
};
// After the cache started anew: nothing chosen is taken again.
inline void kept_search_forget_choice(KeptSearch *search) { search->chosen_tree = nullptr; }

// Whether a search may narrow the last one of the same kept tree, which ran
// to its end with the previous query and options: both literal, whole words
// off, the same options otherwise, and every match of the new query holding
// one of the previous.
bool search_narrows(Str previous_query, const SearchOptions &previous, Str query, const SearchOptions &options);

// Searches the tree, made true to the disk just before, with the findings
// and their order of search_tree on the disk. Contents not kept are read
// from the disk and kept where the budget has room; what those that found
// none would have cost is added to the tree's missed_bytes. Every file's
// CACHED_SEARCHED, CACHED_MATCHED and CACHED_BINARY tell how this search
// found it. narrow (see search_narrows): only the files that had matches, or
// whose contents are not kept (changed or new since), are scanned; the
// others were searched without a match or passed over as binary, and are
// handed over so.
void search_kept_tree(KeptSearch *search, const SearchTask &task, MemoryCache *cache, CachedTree *tree, bool narrow,
                      Arena *walk_arena);

// Reads into the tree, made true to the disk just before, the contents of
// the files a search with the task's options would choose, where the budget
// has room, until every one is kept or the task's stop is raised. What those
// without room would cost is added to the tree's missed_bytes.
void fill_kept_tree(KeptSearch *search, const SearchTask &task, MemoryCache *cache, CachedTree *tree,
                    Arena *walk_arena);
