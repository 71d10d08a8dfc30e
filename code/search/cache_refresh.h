// Keeping a kept tree true to the disk between searches: the changes its
// watch reports, the comparison by stat where no change can be trusted, and
// the rebuilding of its listing where folders changed. After a refresh the
// tree's entries are those a walk of the disk would give, in the same
// order, and every kept contents is that of an unchanged file.
#pragma once

#include <atomic>

#include "foundation/base.h"
#include "search/memory_cache.h"

// Applies one change the tree's watch reported (path relative to the tree's
// root, change the OS_CHANGE_ bits): the entry, and the folder whose listing
// it changes (for a path the tree lacks, the nearest one it holds), are
// marked stale. False when the root itself was renamed or deleted: the tree,
// and its watch, must then go.
bool cache_note_change(CachedTree *tree, Str path, u32 change);

// Compares entries with the disk by stat and marks those that differ: every
// entry when everything is set (changes were lost), otherwise the folders
// marked unwatched and their files.
void cache_revalidate(CachedTree *tree, bool everything);

// The walk's listing of one folder, with the walk's rules on which entries
// count already applied: calls found once per entry, in listing order, with
// OS_ENTRY_FILE or OS_ENTRY_FOLDER, or OS_ENTRY_OTHER for another entry whose
// name bears on the ignore rules (ignore_mark_of), which only marks its
// folder.
typedef void (*ListedEntry)(void *found_context, Str name, u8 kind);
typedef void (*FolderLister)(void *context, Str folder, ListedEntry found, void *found_context);

// Brings the tree's entries up to date: each stale folder, and each folder
// new since, is watched (when the tree has a watch) and then listed again
// through lister (a kept file of the same name
// keeps its contents unless it changed); every other folder keeps its
// entries. A tree without entries is listed whole. A folder reached again
// below itself through a link is left out, as the walk leaves it out.
enum RefreshResult : u8 {
    REFRESH_DONE,
    // The stop was raised: folders not yet listed stay stale, and the next
    // refresh lists them.
    REFRESH_STOPPED,
    // The budget cannot hold the listing: the tree must go.
    REFRESH_FAILED,
};
RefreshResult cache_refresh(MemoryCache *cache, CachedTree *tree, FolderLister lister, void *context,
                            const std::atomic<u8> *stop);

// Before a search of root: the kept tree of that folder made true to the
// disk. A new tree gets a watch; the changes it reported are drained, lost
// ones (or all of them, without a watch) looked for by stat, a root that
// was replaced starts a new tree, and stale folders are listed again. Null
// when the search must read the disk instead: the cache is off or cannot
// hold the tree, or the stop was raised (*stopped).
CachedTree *cache_prepare(MemoryCache *cache, Str root, FolderLister lister, void *context,
                          const std::atomic<u8> *stop, bool *stopped);
