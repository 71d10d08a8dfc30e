// The trees kept in memory between searches: per searched folder, its
// folders and files in walk order and the contents of the files that were
// read, within a budget of bytes that is never exceeded. Every byte the
// cache allocates (records, names, contents and their heap headers) is
// charged to the budget before it is allocated.
#pragma once

#include <atomic>

#include "foundation/base.h"
#include "platform/os.h"

// The budget for the setting memory_cache_mb: below 0 the default, a quarter
// of the physical memory and at most 4096 MB; 0 keeps nothing; otherwise
// that many MB (of 1048576 bytes).
u64 cache_budget_bytes(i64 memory_cache_mb, u64 physical_memory);

enum : u8 {
    CACHED_FOLDER = 1,
    CACHED_STALE = 2,     // file: contents or stat changed; folder: its listing changed
    CACHED_UNWATCHED = 4, // folder: no change notifications arrive for it
    // File, as the last search of the tree left it: read as text, and with a
    // match in it (only true of a search that ran to its end); or passed over
    // as binary.
    CACHED_SEARCHED = 8,
    CACHED_MATCHED = 16,
    CACHED_BINARY = 32,
};

// One folder or file. A folder's entries follow it: first its files, then
// each subfolder with everything below it, so a folder's entries are the
// range after it up to its end.
struct CachedEntry {
    u32 parent;      // the folder holding it; the root's is 0, itself
    u32 end;         // folders: the index after the last entry below it
    u8 flags;
    // Folders: the ignore marks (ignore_mark_of) of entries the tree does not
    // hold, neither files nor folders (a dangling link named .git).
    u8 other_marks;
    Str name;        // "" for the root
    OsFileStat stat; // when it was listed or read
    Str contents;    // files: the kept bytes with a NUL after them; null data when not kept
};

struct NameBlock;

struct CachedTree {
    StrBuf root;       // the searched folder, as its search named it
    CachedEntry *entries;
    u32 count, capacity;
    NameBlock *names;  // the newest block of entry names
    std::atomic<u64> charged;       // bytes this tree holds against the budget
    std::atomic<u64> content_bytes; // of that, the kept contents themselves
    u64 last_use;      // the cache's clock when last searched
    u64 born;          // the cache's clock when made: no other tree of the cache shares it
    u64 edits;         // grows with every change of its entries, or one marked stale
    OsWatch *watch;    // the changes below root; closed with the tree
    std::atomic<u64> missed_bytes; // what contents not kept for want of room would cost
    bool listed;       // a refresh has listed it whole
    bool has_stale;     // some entry is marked stale
    bool has_unwatched; // some folder is marked unwatched
};

struct MemoryCache {
    u64 budget;
    std::atomic<u64> used;
    CachedTree **trees; // by last use, oldest first
    u32 tree_count, tree_capacity;
    u64 clock;
};

void cache_init(MemoryCache *cache, u64 budget);
// Releases every tree; the cache can be used again.
void cache_clear(MemoryCache *cache);

// The tree of a folder, now the newest: the kept one, or a new empty tree.
// Null when the budget is 0 or cannot hold even an empty tree.
CachedTree *cache_tree(MemoryCache *cache, Str root);
// The kept tree of a folder, or null; its age stays.
CachedTree *cache_find_tree(const MemoryCache *cache, Str root);
void cache_release_tree(MemoryCache *cache, CachedTree *tree);
// Releases the oldest trees other than keep until bytes more fit the budget;
// false when they do not fit even then.
bool cache_make_room(MemoryCache *cache, const CachedTree *keep, u64 bytes);

// Charges bytes to the budget without releasing anything; false, and nothing
// charged, when they do not fit. Any thread may charge and refund at once.
bool cache_charge(MemoryCache *cache, u64 bytes);
void cache_refund(MemoryCache *cache, u64 bytes);

// Appends an entry in walk order and returns its index, or false when the
// budget cannot hold it (the tree then lacks it: the caller must not use
// the tree as a complete listing). A folder's end is set by the caller once
// everything below it is appended.
bool cache_append(MemoryCache *cache, CachedTree *tree, u32 parent, Str name, u8 flags, const OsFileStat &stat,
                  u32 *index);

// Rebuilding a tree's entries: the old ones are taken out of the tree, still
// charged, and the tree fills up again through cache_append and cache_carry.
struct CachedEntries {
    CachedEntry *entries;
    u32 count, capacity;
};
CachedEntries cache_take_entries(CachedTree *tree);
// Appends a taken entry under a new parent, with its name and its contents,
// which the taken entry no longer holds.
bool cache_carry(MemoryCache *cache, CachedTree *tree, CachedEntry *taken, u32 parent, u32 *index);
// Frees the taken entries with the contents none of them passed on.
void cache_free_entries(MemoryCache *cache, CachedTree *tree, CachedEntries *taken);

// What keeping contents of this size costs the budget, and whether the
// budget has room for it now.
u64 cache_contents_cost(u64 size);
bool cache_has_room(const MemoryCache *cache, u64 size);
// Hands a file's contents (a heap block of at least size + 1 bytes, as
// os_read_file gives) to the entry when the budget allows; false otherwise,
// and the block stays the caller's. Any thread may keep the contents of
// entries that no other thread touches meanwhile.
bool cache_keep_contents(MemoryCache *cache, CachedTree *tree, u32 index, Str contents);
// Frees an entry's kept contents, if any.
void cache_drop_contents(MemoryCache *cache, CachedTree *tree, u32 index);

// The entry at a path relative to the root ("a/b.txt"; "" is the root), or
// false when the tree has none.
bool cache_find(const CachedTree *tree, Str relative, u32 *index);

// The status line's words for the bytes kept: "1.1 GB in memory", "340 MB in
// memory", "12 KB in memory". NUL-terminated in buffer.
Str cache_status_text(u64 bytes, char (&buffer)[32]);
