#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../support/posix_tree.h"
#include "search/cache_refresh.h"

static const u64 MB = 1048576;

// The walk's listing as the tests see it: every file and folder, each folder
// watched, except those whose names are in unwatched.
struct Lister {
    OsWatch *watch;
    std::set<std::string> unwatched;
};

static bool list_folder(void *context, Str folder, ListedEntry found, void *found_context) {
    Lister *lister = (Lister *)context;
    struct Forward {
        ListedEntry found;
        void *context;
    } forward = {found, found_context};
    std::string path = text_of(folder);
    std::string name = path.substr(path.rfind('/') + 1);
    bool watched = !lister->unwatched.count(name) && lister->watch && os_watch_folder(lister->watch, folder);
    os_list_folder(folder,
                   [](void *context, Str, Str name, u64, u8 kind) {
                       Forward *forward = (Forward *)context;
                       if (kind != OS_ENTRY_OTHER) forward->found(forward->context, name, kind);
                       return true;
                   },
                   &forward);
    return watched;
}

static std::string entry_path(const CachedTree *tree, u32 index) {
    std::string path;
    for (u32 at = index; at != 0; at = tree->entries[at].parent) path = "/" + text_of(tree->entries[at].name) + path;
    return path.empty() ? "." : path.substr(1);
}

// The tree's entries in walk order: folders end in "/".
static std::vector<std::string> listing(const CachedTree *tree) {
    std::vector<std::string> paths;
    for (u32 i = 0; i < tree->count; i++) {
        paths.push_back(entry_path(tree, i) + (tree->entries[i].flags & CACHED_FOLDER ? "/" : ""));
        if (tree->entries[i].flags & CACHED_FOLDER) {
            EXPECT_GT(tree->entries[i].end, i);
        }
    }
    return paths;
}

// What a walk of the disk gives now.
static std::vector<std::string> fresh_listing(const std::string &root) {
    MemoryCache cache;
    cache_init(&cache, 64 * MB);
    CachedTree *tree = cache_tree(&cache, str_view(root));
    Lister none = {nullptr, {}};
    EXPECT_TRUE(cache_refresh(&cache, tree, list_folder, &none));
    std::vector<std::string> paths = listing(tree);
    cache_clear(&cache);
    return paths;
}

// Reads and keeps every file not kept, its stat taken before the read, as a
// search does.
static u32 keep_all(MemoryCache *cache, CachedTree *tree) {
    u32 read = 0;
    for (u32 i = 0; i < tree->count; i++) {
        CachedEntry *entry = &tree->entries[i];
        if ((entry->flags & CACHED_FOLDER) || entry->contents.data) continue;
        std::string path = text_of(tree->root) + "/" + entry_path(tree, i);
        OsFileStat stat;
        if (!os_file_stat(str_view(path), &stat)) continue;
        Str contents = os_read_file(str_view(path));
        if (!contents.data) continue;
        entry->stat = stat;
        if (!cache_keep_contents(cache, tree, i, contents)) os_free_file(&contents);
        read++;
    }
    return read;
}

// Every kept contents is what the file holds now.
static void expect_kept_contents_true(const CachedTree *tree, const std::string &what) {
    for (u32 i = 0; i < tree->count; i++) {
        const CachedEntry &entry = tree->entries[i];
        if (!entry.contents.data) continue;
        std::string path = text_of(tree->root) + "/" + entry_path(tree, i);
        Str now = os_read_file(str_view(path));
        EXPECT_EQ(text_of(entry.contents), text_of(now)) << what << ": " << path;
        os_free_file(&now);
    }
}

static void drain_into(OsWatch *watch, CachedTree *tree, bool *complete) {
    *complete = os_watch_drain(
        watch, [](void *context, Str path, u32 change) { cache_note_change((CachedTree *)context, path, change); },
        tree);
}

static void append(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

struct KeptTreeTest : ::testing::Test {
    TempTree disk;
    MemoryCache cache;
    CachedTree *tree = nullptr;
    Lister lister = {};

    void SetUp() override {
        disk.file("top.txt", "top\n");
        disk.file("a/one.txt", "one\n");
        disk.file("a/two.txt", "two\n");
        disk.file("a/deep/three.txt", "three\n");
        disk.file("b/four.txt", "four\n");
        disk.folder("empty");
        cache_init(&cache, 64 * MB);
        tree = cache_tree(&cache, str_view(disk.root));
        lister.watch = os_watch_open(str_view(disk.root));
        ASSERT_NE(lister.watch, nullptr);
        ASSERT_TRUE(cache_refresh(&cache, tree, list_folder, &lister));
        ASSERT_EQ(listing(tree), fresh_listing(disk.root));
        keep_all(&cache, tree);
    }
    void TearDown() override {
        os_watch_close(lister.watch);
        cache_clear(&cache);
    }

    // Drains the watch, refreshes, and checks the tree against the disk.
    // Returns how many files the next search has to read.
    u32 refresh(const std::string &what) {
        bool complete;
        drain_into(lister.watch, tree, &complete);
        if (!complete) cache_revalidate(tree, true);
        cache_revalidate(tree, false);
        EXPECT_TRUE(cache_refresh(&cache, tree, list_folder, &lister)) << what;
        EXPECT_EQ(listing(tree), fresh_listing(disk.root)) << what;
        expect_kept_contents_true(tree, what);
        return keep_all(&cache, tree);
    }
};

TEST_F(KeptTreeTest, EachChangeIsSeenAndOnlyWhatChangedIsReadAgain) {
    struct Case {
        const char *what;
        std::function<void(const TempTree &)> change;
        u32 files_read;
    };
    const Case cases[] = {
        {"nothing", [](const TempTree &) {}, 0},
        {"create file", [](const TempTree &t) { t.file("a/new.txt", "new\n"); }, 1},
        {"append", [](const TempTree &t) { append(t.at("a/one.txt"), "more\n"); }, 1},
        {"truncate", [](const TempTree &t) { truncate(t.at("a/two.txt").c_str(), 1); }, 1},
        {"delete file", [](const TempTree &t) { unlink(t.at("top.txt").c_str()); }, 0},
        {"rename file", [](const TempTree &t) { rename(t.at("a/new.txt").c_str(), t.at("b/moved.txt").c_str()); }, 1},
        {"create folder", [](const TempTree &t) { t.file("c/d/five.txt", "five\n"); }, 1},
        {"delete folder",
         [](const TempTree &t) {
             unlink(t.at("c/d/five.txt").c_str());
             rmdir(t.at("c/d").c_str());
         },
         0},
        {"rename folder", [](const TempTree &t) { rename(t.at("a").c_str(), t.at("z").c_str()); }, 3},
        {"file replaced by a link",
         [](const TempTree &t) {
             unlink(t.at("b/four.txt").c_str());
             symlink("../z/one.txt", t.at("b/four.txt").c_str());
         },
         1},
        {"link to a folder above", [](const TempTree &t) { symlink("..", t.at("z/deep/up").c_str()); }, 0},
        {"several at once",
         [](const TempTree &t) {
             append(t.at("z/deep/three.txt"), "x");
             t.file("empty/six.txt", "six\n");
             unlink(t.at("b/moved.txt").c_str());
         },
         2},
    };
    for (const Case &c : cases) {
        c.change(disk);
        EXPECT_EQ(refresh(c.what), c.files_read) << c.what;
    }
}

TEST_F(KeptTreeTest, LostChangesAreFoundByStat) {
    // More events than the queue holds: the append below is lost with them.
    int queued = 16384;
    if (FILE *limit = fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
        if (fscanf(limit, "%d", &queued) != 1) queued = 16384;
        fclose(limit);
    }
    for (int i = 0; i <= queued / 2; i++) {
        std::string name = disk.file("b/f" + std::to_string(i), "");
        unlink(name.c_str());
    }
    append(disk.at("a/deep/three.txt"), "lost\n");
    bool complete;
    drain_into(lister.watch, tree, &complete);
    EXPECT_FALSE(complete);
    cache_revalidate(tree, true);
    ASSERT_TRUE(cache_refresh(&cache, tree, list_folder, &lister));
    EXPECT_EQ(listing(tree), fresh_listing(disk.root));
    expect_kept_contents_true(tree, "overflow");
    EXPECT_EQ(keep_all(&cache, tree), 1u);
}

TEST_F(KeptTreeTest, UnwatchedFolderIsComparedByStatAtEveryRefresh) {
    disk.file("quiet/five.txt", "five\n");
    lister.unwatched = {"quiet"};
    EXPECT_EQ(refresh("new unwatched folder"), 1u);
    // Not watched, so no event: only the stat finds these.
    disk.file("quiet/six.txt", "six\n");
    append(disk.at("quiet/five.txt"), "more\n");
    EXPECT_EQ(refresh("changes in the unwatched folder"), 2u);
    EXPECT_EQ(refresh("nothing"), 0u);
}

TEST_F(KeptTreeTest, RootRenamedOrDeletedEndsTheTree) {
    EXPECT_TRUE(cache_note_change(tree, S("a/one.txt"), OS_CHANGE_CONTENTS));
    EXPECT_TRUE(cache_note_change(tree, S(""), OS_CHANGE_CONTENTS));
    EXPECT_FALSE(cache_note_change(tree, S(""), OS_CHANGE_ENTRY | OS_CHANGE_FOLDER));
}

TEST_F(KeptTreeTest, ListingBeyondTheBudgetFails) {
    for (int i = 0; i < 3000; i++) disk.file("many/file" + std::to_string(i), "");
    MemoryCache small;
    cache_init(&small, 64 * 1024);
    CachedTree *tight = cache_tree(&small, str_view(disk.root));
    Lister none = {nullptr, {}};
    EXPECT_FALSE(cache_refresh(&small, tight, list_folder, &none));
    EXPECT_LE(small.used.load(), small.budget);
    cache_clear(&small);
    EXPECT_EQ(small.used.load(), 0u);
}
