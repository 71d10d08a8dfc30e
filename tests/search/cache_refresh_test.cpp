#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../support/posix_tree.h"
#include "search/cache_refresh.h"
#include "search/kept_scan.h"

static const u64 MB = 1048576;

static const std::atomic<u8> never_stop{0};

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
    EXPECT_EQ(cache_refresh(&cache, tree, list_folder_entries, nullptr, &never_stop), REFRESH_DONE);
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

static void append(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

struct KeptTreeTest : ::testing::Test {
    TempTree disk;
    MemoryCache cache;
    CachedTree *tree = nullptr;

    void SetUp() override {
        disk.file("top.txt", "top\n");
        disk.file("a/one.txt", "one\n");
        disk.file("a/two.txt", "two\n");
        disk.file("a/deep/three.txt", "three\n");
        disk.file("b/four.txt", "four\n");
        disk.folder("empty");
        cache_init(&cache, 64 * MB);
        prepare("first listing");
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(tree->watch, nullptr);
        keep_all(&cache, tree);
    }
    void TearDown() override { cache_clear(&cache); }

    void prepare(const std::string &what) {
        bool stopped;
        tree = cache_prepare(&cache, str_view(disk.root), list_folder_entries, nullptr, &never_stop, &stopped);
        EXPECT_FALSE(stopped) << what;
        ASSERT_NE(tree, nullptr) << what;
        EXPECT_EQ(listing(tree), fresh_listing(disk.root)) << what;
        expect_kept_contents_true(tree, what);
    }

    // Prepares the next search and checks the tree against the disk.
    // Returns how many files that search has to read.
    u32 search(const std::string &what) {
        prepare(what);
        return tree ? keep_all(&cache, tree) : 0;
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
        EXPECT_EQ(search(c.what), c.files_read) << c.what;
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
    EXPECT_EQ(search("overflow"), 1u);
    EXPECT_EQ(search("nothing after the overflow"), 0u);
}

TEST_F(KeptTreeTest, FolderThatCannotBeWatchedIsComparedByStat) {
    // The same folder a second time, through a link: its changes are
    // reported under the first path only.
    symlink("a", disk.at("alias").c_str());
    EXPECT_EQ(search("folder reached twice"), 3u);
    append(disk.at("a/one.txt"), "more\n");
    disk.file("a/deep/new.txt", "new\n");
    EXPECT_EQ(search("changes seen through both paths"), 4u);
    EXPECT_EQ(search("nothing"), 0u);
}

TEST_F(KeptTreeTest, WithoutAWatchEverythingIsComparedByStat) {
    os_watch_close(tree->watch);
    tree->watch = nullptr;
    append(disk.at("b/four.txt"), "more\n");
    disk.file("c/five.txt", "five\n");
    unlink(disk.at("a/two.txt").c_str());
    EXPECT_EQ(search("unwatched changes"), 2u);
    EXPECT_EQ(search("nothing"), 0u);
}

// Each report marks the entry and the folder whose listing it changes; one
// below a folder the tree lacks (whose own report was lost) marks the
// nearest folder the tree holds.
TEST_F(KeptTreeTest, AChangeMarksTheListingItChanges) {
    struct Case {
        const char *path;
        u32 change;
        std::vector<std::string> stale;
    };
    const Case cases[] = {
        {"a/one.txt", OS_CHANGE_CONTENTS, {"a/one.txt"}},
        {"a/new.txt", OS_CHANGE_ENTRY, {"a"}},
        {"a/one.txt", OS_CHANGE_ENTRY, {"a", "a/one.txt"}},
        {"a/deep/gone/far/x.txt", OS_CHANGE_CONTENTS, {"a/deep"}},
        {"c/five.txt", OS_CHANGE_ENTRY, {"."}},
        {"top.txt/inside", OS_CHANGE_CONTENTS, {"."}},
    };
    for (const Case &c : cases) {
        for (u32 i = 0; i < tree->count; i++) tree->entries[i].flags &= (u8)~CACHED_STALE;
        EXPECT_TRUE(cache_note_change(tree, str_view(c.path), c.change));
        std::vector<std::string> stale;
        for (u32 i = 0; i < tree->count; i++) {
            if (tree->entries[i].flags & CACHED_STALE) stale.push_back(entry_path(tree, i));
        }
        std::sort(stale.begin(), stale.end());
        EXPECT_EQ(stale, c.stale) << c.path;
    }
}

TEST_F(KeptTreeTest, RootReplacedStartsANewTree) {
    EXPECT_TRUE(cache_note_change(tree, S("a/one.txt"), OS_CHANGE_CONTENTS));
    EXPECT_TRUE(cache_note_change(tree, S(""), OS_CHANGE_CONTENTS));
    EXPECT_FALSE(cache_note_change(tree, S(""), OS_CHANGE_ENTRY | OS_CHANGE_FOLDER));

    TempTree elsewhere;
    std::string old_root = elsewhere.at("old");
    ASSERT_EQ(rename(disk.root.c_str(), old_root.c_str()), 0);
    disk.file("a/one.txt", "another one\n");
    EXPECT_EQ(search("a new folder of the same name"), 1u);
}

TEST_F(KeptTreeTest, StoppedListingGoesOnAtTheNextSearch) {
    for (int i = 0; i < 50; i++) disk.file("many/f" + std::to_string(i) + "/file.txt", "x");
    std::atomic<u8> stop{1};
    bool stopped;
    EXPECT_EQ(cache_prepare(&cache, str_view(disk.root), list_folder_entries, nullptr, &stop, &stopped), nullptr);
    EXPECT_TRUE(stopped);
    // Nothing kept was lost.
    u32 kept = 0;
    for (u32 i = 0; i < tree->count; i++) kept += tree->entries[i].contents.data != nullptr;
    EXPECT_EQ(kept, 5u);
    EXPECT_EQ(search("after the stop"), 50u);
}

TEST_F(KeptTreeTest, ListingBeyondTheBudgetFails) {
    for (int i = 0; i < 3000; i++) disk.file("many/file" + std::to_string(i), "");
    MemoryCache small;
    cache_init(&small, 64 * 1024);
    bool stopped;
    EXPECT_EQ(cache_prepare(&small, str_view(disk.root), list_folder_entries, nullptr, &never_stop, &stopped), nullptr);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(small.tree_count, 0u);
    EXPECT_EQ(small.used.load(), 0u);
    cache_clear(&small);
}
