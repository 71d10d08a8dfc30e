#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "../support/text.h"
#include "platform/os.h"
#include "search/memory_cache.h"

static const u64 MB = 1048576;

TEST(CacheBudget, DefaultIsAQuarterOfMemoryUpTo4096MegabytesAndZeroTurnsItOff) {
    struct Case {
        i64 setting;
        u64 physical, budget;
    };
    const Case cases[] = {
        {-1, 8192 * MB, 2048 * MB},   // a quarter
        {-1, 65536 * MB, 4096 * MB},  // at most 4096 MB
        {-7, 1000, 250},              // any negative value is the default
        {-1, 0, 0},                   // memory unknown: nothing kept
        {0, 65536 * MB, 0},           // off
        {100, 1024 * MB, 100 * MB},   // as set, even beyond the default
        {8192, 1024 * MB, 8192 * MB},
        {INT64_MAX, 1024 * MB, ~0ull}, // too large to count: no limit
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cache_budget_bytes(c.setting, c.physical), c.budget) << c.setting << " " << c.physical;
    }
}

// A heap block holding the text and a NUL, as os_read_file gives contents.
static Str heap_contents(const std::string &text) {
    char *block = (char *)os_alloc((u32)text.size() + 1);
    memcpy(block, text.data(), text.size());
    block[text.size()] = 0;
    return Str{text.size(), block};
}

static const OsFileStat NO_STAT = {};

// A tree with a root and count files of size bytes each, as many as kept.
static u32 fill(MemoryCache *cache, CachedTree *tree, u32 count, u64 size) {
    u32 root, kept = 0;
    if (!cache_append(cache, tree, 0, S(""), CACHED_FOLDER, NO_STAT, &root)) return 0;
    for (u32 i = 0; i < count; i++) {
        u32 file;
        std::string name = "file" + std::to_string(i) + ".txt";
        if (!cache_append(cache, tree, root, str_view(name), 0, NO_STAT, &file)) break;
        Str contents = heap_contents(std::string(size, 'x'));
        if (cache_keep_contents(cache, tree, file, contents)) kept++;
        else os_free(contents.data);
        EXPECT_LE(cache->used.load(), cache->budget);
    }
    tree->entries[root].end = tree->count;
    return kept;
}

TEST(MemoryCache, BudgetIsNeverExceededAndEverythingIsGivenBack) {
    MemoryCache cache;
    cache_init(&cache, 4 * MB);
    CachedTree *tree = cache_tree(&cache, S("/data"));
    ASSERT_NE(tree, nullptr);
    u32 kept = fill(&cache, tree, 1000, 10000);
    // Some 370 files of 10000 bytes fit 4 MB, with the listing of all of them:
    // the listing has room that contents leave free.
    EXPECT_GT(kept, 340u);
    EXPECT_LT(kept, 400u);
    EXPECT_EQ(tree->count, 1001u);
    EXPECT_LE(cache.used.load(), cache.budget);
    EXPECT_EQ(tree->content_bytes.load(), kept * 10000ull);

    // Dropping contents gives their bytes back, and room for others.
    u64 before = cache.used.load();
    for (u32 file = 1; file <= 40; file++) cache_drop_contents(&cache, tree, file);
    EXPECT_LT(cache.used.load(), before - 40 * 10000);
    EXPECT_EQ(tree->entries[1].contents.data, nullptr);
    Str again = heap_contents(std::string(10000, 'y'));
    EXPECT_TRUE(cache_keep_contents(&cache, tree, 1, again));
    // An entry holds one block at a time.
    Str second = heap_contents("z");
    EXPECT_FALSE(cache_keep_contents(&cache, tree, 1, second));
    os_free(second.data);

    cache_release_tree(&cache, tree);
    EXPECT_EQ(cache.used.load(), 0u);
    EXPECT_EQ(cache.tree_count, 0u);
    cache_clear(&cache);
}

TEST(MemoryCache, OverheadOfKeptSourceFilesIsUnderATenth) {
    MemoryCache cache;
    cache_init(&cache, 256 * MB);
    CachedTree *tree = cache_tree(&cache, S("/src"));
    // 4 KB is smaller than the typical source or data file.
    u32 kept = fill(&cache, tree, 20000, 4096);
    EXPECT_EQ(kept, 20000u);
    u64 contents = tree->content_bytes.load();
    EXPECT_LE(cache.used.load() - contents, contents / 10);
    cache_clear(&cache);
}

TEST(MemoryCache, OldestTreeGoesFirstAndTheSearchedOneNever) {
    MemoryCache cache;
    cache_init(&cache, 4 * MB);
    CachedTree *a = cache_tree(&cache, S("/a"));
    fill(&cache, a, 100, 10000);
    CachedTree *b = cache_tree(&cache, S("/b"));
    fill(&cache, b, 100, 10000);
    // Searching /a again makes /b the oldest.
    EXPECT_EQ(cache_tree(&cache, S("/a")), a);
    CachedTree *c = cache_tree(&cache, S("/c"));
    ASSERT_EQ(cache.tree_count, 3u);

    u64 free_bytes = cache.budget - cache.used.load();
    EXPECT_TRUE(cache_make_room(&cache, c, free_bytes + 1));
    ASSERT_EQ(cache.tree_count, 2u);
    EXPECT_EQ(cache.trees[0], a);
    EXPECT_EQ(cache.trees[1], c);

    // More than all other trees free: /a goes too, and it still does not fit.
    EXPECT_FALSE(cache_make_room(&cache, c, cache.budget));
    ASSERT_EQ(cache.tree_count, 1u);
    EXPECT_EQ(cache.trees[0], c);
    EXPECT_LE(cache.used.load(), cache.budget);
    cache_clear(&cache);
    EXPECT_EQ(cache.used.load(), 0u);
}

TEST(MemoryCache, ZeroBudgetKeepsNoTree) {
    MemoryCache cache;
    cache_init(&cache, 0);
    EXPECT_EQ(cache_tree(&cache, S("/a")), nullptr);
    EXPECT_FALSE(cache_charge(&cache, 1));
    EXPECT_TRUE(cache_charge(&cache, 0));
    cache_clear(&cache);
}

TEST(MemoryCache, EntriesAreFoundByTheirPathInWalkOrder) {
    MemoryCache cache;
    cache_init(&cache, 16 * MB);
    CachedTree *tree = cache_tree(&cache, S("/root"));
    // root: a.txt, sub/ (b.txt, deep/ (c.txt)), sub2/ (d.txt)
    u32 root, a, sub, b, deep, c, sub2, d;
    ASSERT_TRUE(cache_append(&cache, tree, 0, S(""), CACHED_FOLDER, NO_STAT, &root));
    ASSERT_TRUE(cache_append(&cache, tree, root, S("a.txt"), 0, NO_STAT, &a));
    ASSERT_TRUE(cache_append(&cache, tree, root, S("sub"), CACHED_FOLDER, NO_STAT, &sub));
    ASSERT_TRUE(cache_append(&cache, tree, sub, S("b.txt"), 0, NO_STAT, &b));
    ASSERT_TRUE(cache_append(&cache, tree, sub, S("deep"), CACHED_FOLDER, NO_STAT, &deep));
    ASSERT_TRUE(cache_append(&cache, tree, deep, S("c.txt"), 0, NO_STAT, &c));
    tree->entries[deep].end = tree->entries[sub].end = tree->count;
    ASSERT_TRUE(cache_append(&cache, tree, root, S("sub2"), CACHED_FOLDER, NO_STAT, &sub2));
    ASSERT_TRUE(cache_append(&cache, tree, sub2, S("d.txt"), 0, NO_STAT, &d));
    tree->entries[sub2].end = tree->entries[root].end = tree->count;

    struct Case {
        const char *path;
        bool found;
        u32 index;
    };
    const Case cases[] = {
        {"", true, root},          {"a.txt", true, a},     {"sub", true, sub},
        {"sub/b.txt", true, b},    {"sub/deep", true, deep}, {"sub/deep/c.txt", true, c},
        {"sub2/d.txt", true, d},   {"b.txt", false, 0},    {"sub/c.txt", false, 0},
        {"a.txt/x", false, 0},     {"sub/deep/c.txt/", false, 0}, {"sub3", false, 0},
    };
    for (const Case &cs : cases) {
        u32 index = ~0u;
        EXPECT_EQ(cache_find(tree, str_from_cstr(cs.path), &index), cs.found) << cs.path;
        if (cs.found) {
            EXPECT_EQ(index, cs.index) << cs.path;
        }
    }
    EXPECT_EQ(tree->entries[c].parent, deep);
    EXPECT_EQ(text_of(tree->entries[c].name), "c.txt");
    cache_clear(&cache);
}

struct Keeper {
    MemoryCache *cache;
    CachedTree *tree;
    u32 first, count;
    std::atomic<u32> *done;
};

static void keep_range(OsThread *thread) {
    Keeper *keeper = (Keeper *)thread->argument;
    for (u32 i = keeper->first; i < keeper->first + keeper->count; i++) {
        Str contents = heap_contents(std::string(1000, 'k'));
        if (!cache_keep_contents(keeper->cache, keeper->tree, i, contents)) os_free(contents.data);
        if (i % 2) cache_drop_contents(keeper->cache, keeper->tree, i);
    }
    keeper->done->fetch_add(1);
}

TEST(MemoryCache, ThreadsKeepContentsOfTheirOwnEntriesAtOnce) {
    MemoryCache cache;
    cache_init(&cache, 2 * MB);
    CachedTree *tree = cache_tree(&cache, S("/t"));
    fill(&cache, tree, 4000, 0);
    for (u32 i = 1; i < tree->count; i++) cache_drop_contents(&cache, tree, i);
    u64 empty = cache.used.load();
    std::atomic<u32> done{0};
    Keeper keepers[4];
    static OsThread *threads[4]; // thread records live as long as the process
    for (u32 t = 0; t < 4; t++) {
        keepers[t] = Keeper{&cache, tree, 1 + t * 1000, 1000, &done};
        threads[t] = os_start_thread(keep_range, (u64)&keepers[t]);
        ASSERT_NE(threads[t], nullptr);
    }
    while (done.load() < 4) os_sleep_ms(1);
    u64 kept = 0;
    for (u32 i = 1; i < tree->count; i++) kept += tree->entries[i].contents.data != nullptr;
    EXPECT_EQ(tree->content_bytes.load(), kept * 1000);
    EXPECT_EQ(cache.used.load(), empty + kept * cache_contents_cost(1000));
    EXPECT_LE(cache.used.load(), cache.budget);
    cache_clear(&cache);
}

TEST(CacheStatus, SizesInDecimalUnits) {
    struct Case {
        u64 bytes;
        const char *text;
    };
    const Case cases[] = {
        {0, "0 KB in memory"},
        {1499, "1 KB in memory"},
        {999499, "999 KB in memory"},
        {999500, "1 MB in memory"},
        {340000000, "340 MB in memory"},
        {999499999, "999 MB in memory"},
        {999500000, "1.0 GB in memory"},
        {1149999999, "1.1 GB in memory"},
        {4294967296ull, "4.3 GB in memory"},
    };
    for (const Case &c : cases) {
        char buffer[32];
        Str text = cache_status_text(c.bytes, buffer);
        EXPECT_EQ(text_of(text), c.text) << c.bytes;
        EXPECT_EQ(text.data[text.size], 0);
    }
}
