// The trees kept in memory between searches, within their budget.
#include "search/memory_cache.h"

#include <cstdio>
#include <cstring>
#include <new>

static const u64 MB = 1048576;
static const u64 DEFAULT_BUDGET_LIMIT = 4096 * MB;
// Contents leave this share of the budget to the listings, so that a tree
// whose contents do not all fit is still listed whole.
static const u64 LISTING_SHARE = 16;

u64 cache_budget_bytes(i64 memory_cache_mb, u64 physical_memory) {
    if (memory_cache_mb < 0) {
        u64 quarter = physical_memory / 4;
        return quarter < DEFAULT_BUDGET_LIMIT ? quarter : DEFAULT_BUDGET_LIMIT;
    }
    // Beyond any machine's memory the setting means "no limit of its own".
    u64 limit = ~0ull / MB;
    return (u64)memory_cache_mb > limit ? ~0ull : (u64)memory_cache_mb * MB;
}

// What a heap block of the given size really takes: the allocator's header
// and alignment for small blocks, whole pages for the large ones it maps.
static u64 block_cost(u64 bytes) {
    if (bytes < 128 * 1024) return (bytes + 8 + 15) & ~15ull;
    return (bytes + 16 + 4095) & ~4095ull;
}

bool cache_charge(MemoryCache *cache, u64 bytes) {
    u64 used = cache->used.load(std::memory_order_relaxed);
    do {
        if (bytes > cache->budget || used > cache->budget - bytes) return false;
    } while (!cache->used.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
}

void cache_refund(MemoryCache *cache, u64 bytes) { cache->used.fetch_sub(bytes, std::memory_order_relaxed); }

static bool charge_tree(MemoryCache *cache, CachedTree *tree, u64 bytes) {
    if (!cache_charge(cache, bytes)) return false;
    tree->charged.fetch_add(bytes, std::memory_order_relaxed);
    return true;
}

static void refund_tree(MemoryCache *cache, CachedTree *tree, u64 bytes) {
    tree->charged.fetch_sub(bytes, std::memory_order_relaxed);
    cache_refund(cache, bytes);
}

// A charged heap block: null, and nothing charged, when it does not fit.
static void *charged_alloc(MemoryCache *cache, CachedTree *tree, u64 bytes) {
    if (bytes > 0xFFFFFFFFull || !charge_tree(cache, tree, block_cost(bytes))) return nullptr;
    void *block = os_alloc((u32)bytes);
    if (!block) refund_tree(cache, tree, block_cost(bytes));
    return block;
}

static void charged_free(MemoryCache *cache, CachedTree *tree, void *block, u64 bytes) {
    os_free(block);
    refund_tree(cache, tree, block_cost(bytes));
}

static void release_contents(MemoryCache *cache, CachedTree *tree, Str *contents) {
    if (!contents->data) return;
    tree->content_bytes.fetch_sub(contents->size, std::memory_order_relaxed);
    charged_free(cache, tree, contents->data, contents->size + 1);
    *contents = Str{0, nullptr};
}

// Entry names --------------------------------------------------------------

// Names are packed into blocks, newest first, freed with their tree.
static const u64 NAME_BLOCK_BYTES = 64 * 1024;

struct NameBlock {
    NameBlock *older;
    u64 used;
    char bytes[NAME_BLOCK_BYTES];
};

static Str keep_name(MemoryCache *cache, CachedTree *tree, Str name) {
    if (name.size + 1 > NAME_BLOCK_BYTES) return Str{0, nullptr};
    NameBlock *block = tree->names;
    if (!block || block->used + name.size + 1 > NAME_BLOCK_BYTES) {
        block = (NameBlock *)charged_alloc(cache, tree, sizeof(NameBlock));
        if (!block) return Str{0, nullptr};
        block->older = tree->names;
        block->used = 0;
        tree->names = block;
    }
    char *copy = block->bytes + block->used;
    memcpy(copy, name.data, name.size);
    copy[name.size] = 0;
    block->used += name.size + 1;
    return Str{name.size, copy};
}

// Trees ----------------------------------------------------------------------

void cache_init(MemoryCache *cache, u64 budget) {
    cache->budget = budget;
    cache->used.store(0, std::memory_order_relaxed);
    cache->trees = nullptr;
    cache->tree_count = cache->tree_capacity = 0;
    cache->clock = 0;
}

// The tree's record and its root text (a buffer of less than twice its size,
// and at least 8), charged to the cache itself.
static u64 tree_record_cost(Str root) { return block_cost(sizeof(CachedTree)) + block_cost(2 * root.size + 9); }

static void free_tree(MemoryCache *cache, CachedTree *tree) {
    CachedEntries entries = cache_take_entries(tree);
    cache_free_entries(cache, tree, &entries);
    while (NameBlock *block = tree->names) {
        tree->names = block->older;
        charged_free(cache, tree, block, sizeof(NameBlock));
    }
    os_watch_close(tree->watch);
    u64 record = tree_record_cost(str_of(tree->root));
    strbuf_free(&tree->root);
    tree->~CachedTree();
    os_free(tree);
    cache_refund(cache, record);
}

void cache_release_tree(MemoryCache *cache, CachedTree *tree) {
    for (u32 i = 0; i < cache->tree_count; i++) {
        if (cache->trees[i] != tree) continue;
        memmove(cache->trees + i, cache->trees + i + 1, (cache->tree_count - i - 1) * sizeof(CachedTree *));
        cache->tree_count--;
        free_tree(cache, tree);
        return;
    }
}

void cache_clear(MemoryCache *cache) {
    while (cache->tree_count) cache_release_tree(cache, cache->trees[0]);
    if (cache->trees) os_free(cache->trees);
    cache->trees = nullptr;
    cache->tree_capacity = 0;
}

bool cache_make_room(MemoryCache *cache, const CachedTree *keep, u64 bytes) {
    for (;;) {
        u64 used = cache->used.load(std::memory_order_relaxed);
        if (bytes <= cache->budget && used <= cache->budget - bytes) return true;
        CachedTree *oldest = nullptr;
        for (u32 i = 0; i < cache->tree_count && !oldest; i++) {
            if (cache->trees[i] != keep) oldest = cache->trees[i];
        }
        if (!oldest) return false;
        cache_release_tree(cache, oldest);
    }
}

// The list of trees is the cache's own bookkeeping, outside the budget: a
// pointer per kept folder.
static bool make_tree_slot(MemoryCache *cache) {
    if (cache->tree_count < cache->tree_capacity) return true;
    u32 capacity = cache->tree_capacity ? cache->tree_capacity * 2 : 8;
    void *grown = cache->trees ? os_realloc(cache->trees, capacity * (u32)sizeof(CachedTree *))
                               : os_alloc(capacity * (u32)sizeof(CachedTree *));
    if (!grown) return false;
    cache->trees = (CachedTree **)grown;
    cache->tree_capacity = capacity;
    return true;
}

CachedTree *cache_find_tree(const MemoryCache *cache, Str root) {
    for (u32 i = 0; i < cache->tree_count; i++) {
        if (str_equal(str_of(cache->trees[i]->root), root)) return cache->trees[i];
    }
    return nullptr;
}

CachedTree *cache_tree(MemoryCache *cache, Str root) {
    cache->clock++;
    for (u32 i = 0; i < cache->tree_count; i++) {
        CachedTree *tree = cache->trees[i];
        if (!str_equal(str_of(tree->root), root)) continue;
        memmove(cache->trees + i, cache->trees + i + 1, (cache->tree_count - i - 1) * sizeof(CachedTree *));
        cache->trees[cache->tree_count - 1] = tree;
        tree->last_use = cache->clock;
        return tree;
    }
    u64 record = tree_record_cost(root);
    if (!make_tree_slot(cache) || !cache_make_room(cache, nullptr, record) || !cache_charge(cache, record)) {
        return nullptr;
    }
    void *block = os_alloc_zeroed(sizeof(CachedTree));
    if (!block) {
        cache_refund(cache, record);
        return nullptr;
    }
    CachedTree *tree = new (block) CachedTree{};
    tree->root = strbuf_from(root.size, root.data);
    tree->last_use = tree->born = cache->clock;
    cache->trees[cache->tree_count++] = tree;
    return tree;
}

// Entries ----------------------------------------------------------------------

static bool grow_entries(MemoryCache *cache, CachedTree *tree) {
    u32 capacity = tree->capacity ? tree->capacity * 2 : 256;
    CachedEntry *grown = (CachedEntry *)charged_alloc(cache, tree, (u64)capacity * sizeof(CachedEntry));
    if (!grown) return false;
    if (tree->entries) {
        memcpy(grown, tree->entries, (u64)tree->count * sizeof(CachedEntry));
        charged_free(cache, tree, tree->entries, (u64)tree->capacity * sizeof(CachedEntry));
    }
    tree->entries = grown;
    tree->capacity = capacity;
    return true;
}

bool cache_append(MemoryCache *cache, CachedTree *tree, u32 parent, Str name, u8 flags, const OsFileStat &stat,
                  u32 *index) {
    if (tree->count == tree->capacity && !grow_entries(cache, tree)) return false;
    Str kept = keep_name(cache, tree, name);
    if (!kept.data) return false;
    u32 at = tree->count++;
    tree->entries[at] = CachedEntry{at ? parent : 0, at + 1, flags, 0, kept, stat, Str{0, nullptr}};
    *index = at;
    return true;
}

CachedEntries cache_take_entries(CachedTree *tree) {
    CachedEntries taken = {tree->entries, tree->count, tree->capacity};
    tree->edits++;
    tree->entries = nullptr;
    tree->count = tree->capacity = 0;
    return taken;
}

bool cache_carry(MemoryCache *cache, CachedTree *tree, CachedEntry *taken, u32 parent, u32 *index) {
    if (tree->count == tree->capacity && !grow_entries(cache, tree)) return false;
    u32 at = tree->count++;
    tree->entries[at] = *taken;
    tree->entries[at].parent = at ? parent : 0;
    tree->entries[at].end = at + 1;
    taken->contents = Str{0, nullptr};
    *index = at;
    return true;
}

void cache_free_entries(MemoryCache *cache, CachedTree *tree, CachedEntries *taken) {
    for (u32 i = 0; i < taken->count; i++) release_contents(cache, tree, &taken->entries[i].contents);
    if (taken->entries) charged_free(cache, tree, taken->entries, (u64)taken->capacity * sizeof(CachedEntry));
    *taken = CachedEntries{};
}

u64 cache_contents_cost(u64 size) { return block_cost(size + 1); }

bool cache_has_room(const MemoryCache *cache, u64 size) {
    u64 needed = cache_contents_cost(size) + cache->budget / LISTING_SHARE;
    return needed <= cache->budget && cache->used.load(std::memory_order_relaxed) <= cache->budget - needed;
}

static bool charge_contents(MemoryCache *cache, CachedTree *tree, u64 bytes) {
    u64 reserve = cache->budget / LISTING_SHARE;
    if (!cache_charge(cache, reserve + bytes)) return false;
    cache_refund(cache, reserve);
    tree->charged.fetch_add(bytes, std::memory_order_relaxed);
    return true;
}

bool cache_keep_contents(MemoryCache *cache, CachedTree *tree, u32 index, Str contents) {
    CachedEntry *entry = &tree->entries[index];
    if (entry->contents.data || !charge_contents(cache, tree, cache_contents_cost(contents.size))) return false;
    entry->contents = contents;
    tree->content_bytes.fetch_add(contents.size, std::memory_order_relaxed);
    return true;
}

void cache_drop_contents(MemoryCache *cache, CachedTree *tree, u32 index) {
    release_contents(cache, tree, &tree->entries[index].contents);
}

bool cache_find(const CachedTree *tree, Str relative, u32 *index) {
    if (tree->count == 0) return false;
    u32 at = 0;
    while (relative.size) {
        const char *slash = (const char *)memchr(relative.data, '/', relative.size);
        Str part = {slash ? (u64)(slash - relative.data) : relative.size, relative.data};
        relative = slash ? Str{relative.size - part.size - 1, (char *)slash + 1} : Str{0, relative.data};
        if (part.size == 0 || (slash && relative.size == 0)) return false;
        const CachedEntry &folder = tree->entries[at];
        if (!(folder.flags & CACHED_FOLDER)) return false;
        u32 child = at + 1;
        while (child < folder.end && !str_equal(tree->entries[child].name, part)) {
            const CachedEntry &skipped = tree->entries[child];
            child = skipped.flags & CACHED_FOLDER ? skipped.end : child + 1;
        }
        if (child >= folder.end) return false;
        at = child;
    }
    *index = at;
    return true;
}

// Status text ------------------------------------------------------------------

Str cache_status_text(u64 bytes, char (&buffer)[32]) {
    // Decimal units, as file managers show sizes; one decimal for GB.
    u64 tenths_of_gb = (bytes + 50000000) / 100000000;
    int length;
    if (bytes >= 999500000) {
        length = snprintf(buffer, sizeof(buffer), "%llu.%llu GB in memory", (unsigned long long)(tenths_of_gb / 10),
                          (unsigned long long)(tenths_of_gb % 10));
    } else if (bytes >= 999500) {
        length = snprintf(buffer, sizeof(buffer), "%llu MB in memory", (unsigned long long)((bytes + 500000) / 1000000));
    } else {
        length = snprintf(buffer, sizeof(buffer), "%llu KB in memory", (unsigned long long)((bytes + 500) / 1000));
    }
    return Str{(u64)length, buffer};
}
