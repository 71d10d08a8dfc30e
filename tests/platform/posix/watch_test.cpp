#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "../../support/posix_tree.h"
#include "platform/os.h"

// Every change one drain reports, the kinds of each path joined.
struct Drained {
    std::map<std::string, u32> changes;
    bool complete;
};

static void collect_change(void *context, Str path, u32 change) {
    EXPECT_EQ(path.data[path.size], 0);
    ((std::map<std::string, u32> *)context)->operator[](text_of(path)) |= change;
}

static Drained drain(OsWatch *watch) {
    Drained drained;
    drained.complete = os_watch_drain(watch, collect_change, &drained.changes);
    return drained;
}

static void append(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

// A watch over the tree's root and the listed folders below it.
struct Watched {
    OsWatch *watch;
    Watched(const TempTree &tree, std::initializer_list<const char *> folders) {
        watch = os_watch_open(str_view(tree.root));
        if (!watch) abort();
        EXPECT_TRUE(os_watch_folder(watch, str_view(tree.root)));
        for (const char *folder : folders) EXPECT_TRUE(os_watch_folder(watch, str_view(tree.at(folder))));
    }
    ~Watched() { os_watch_close(watch); }
};

TEST(Watch, EachKindOfFileChangeIsReportedRelativeToTheWatchedFolder) {
    TempTree tree;
    tree.file("kept.txt", "one\n");
    tree.file("sub/inner.txt", "two\n");
    tree.file("sub/old.txt", "three\n");
    tree.file("doomed.txt", "four\n");
    Watched watched(tree, {"sub"});
    EXPECT_TRUE(drain(watched.watch).changes.empty());

    struct Case {
        const char *what;
        void (*act)(const TempTree &);
        const char *path;
        u32 change;
        const char *also; // a second path the same change reports
    };
    const Case cases[] = {
        {"append", [](const TempTree &t) { append(t.at("kept.txt"), "more\n"); }, "kept.txt", OS_CHANGE_CONTENTS},
        {"truncate", [](const TempTree &t) { truncate(t.at("sub/inner.txt").c_str(), 0); }, "sub/inner.txt",
         OS_CHANGE_CONTENTS},
        {"chmod", [](const TempTree &t) { chmod(t.at("kept.txt").c_str(), 0); }, "kept.txt", OS_CHANGE_CONTENTS},
        {"create", [](const TempTree &t) { t.file("sub/new.txt", "x"); }, "sub/new.txt",
         OS_CHANGE_ENTRY | OS_CHANGE_CONTENTS},
        {"delete", [](const TempTree &t) { unlink(t.at("doomed.txt").c_str()); }, "doomed.txt", OS_CHANGE_ENTRY},
        {"rename", [](const TempTree &t) { rename(t.at("sub/old.txt").c_str(), t.at("moved.txt").c_str()); },
         "sub/old.txt", OS_CHANGE_ENTRY, "moved.txt"},
        {"folder", [](const TempTree &t) { t.folder("made"); }, "made", OS_CHANGE_ENTRY | OS_CHANGE_FOLDER},
    };
    for (const Case &c : cases) {
        c.act(tree);
        Drained drained = drain(watched.watch);
        EXPECT_TRUE(drained.complete) << c.what;
        ASSERT_TRUE(drained.changes.count(c.path)) << c.what;
        EXPECT_EQ(drained.changes[c.path] & c.change, c.change) << c.what;
        EXPECT_EQ(drained.changes[c.path] & OS_CHANGE_FOLDER, c.change & OS_CHANGE_FOLDER) << c.what;
        if (c.also) {
            EXPECT_EQ(drained.changes[c.also], c.change) << c.what;
        }
        EXPECT_EQ(drained.changes.size(), c.also ? 2u : 1u) << c.what;
    }
    EXPECT_TRUE(drain(watched.watch).changes.empty());
}

TEST(Watch, FolderOutsideTheWatchOrUnwatchedChangesNothing) {
    TempTree tree, other;
    tree.file("unwatched/file.txt", "a");
    Watched watched(tree, {});
    EXPECT_FALSE(os_watch_folder(watched.watch, str_view(other.root)));
    EXPECT_FALSE(os_watch_folder(watched.watch, str_view(tree.root + "x")));
    EXPECT_FALSE(os_watch_folder(watched.watch, str_view(tree.at("missing"))));
    append(tree.at("unwatched/file.txt"), "b");
    EXPECT_TRUE(drain(watched.watch).changes.empty());
}

TEST(Watch, RenamedFolderIsReportedOnceAndItsOldPathsGoQuiet) {
    TempTree tree;
    tree.file("a/b/file.txt", "x");
    Watched watched(tree, {"a", "a/b"});
    ASSERT_EQ(rename(tree.at("a").c_str(), tree.at("c").c_str()), 0);
    Drained renamed = drain(watched.watch);
    EXPECT_EQ(renamed.changes["a"], OS_CHANGE_ENTRY | OS_CHANGE_FOLDER);
    EXPECT_EQ(renamed.changes["c"], OS_CHANGE_ENTRY | OS_CHANGE_FOLDER);

    // Nothing under "a/..." any more: the caller lists "c" again and watches it.
    append(tree.at("c/b/file.txt"), "y");
    EXPECT_TRUE(drain(watched.watch).changes.empty());
    EXPECT_TRUE(os_watch_folder(watched.watch, str_view(tree.at("c/b"))));
    append(tree.at("c/b/file.txt"), "z");
    Drained watched_again = drain(watched.watch);
    EXPECT_EQ(watched_again.changes.size(), 1u);
    EXPECT_TRUE(watched_again.changes.count("c/b/file.txt"));
}

TEST(Watch, DeletedFolderAndTheWatchedFolderItself) {
    TempTree tree;
    tree.file("gone/file.txt", "x");
    Watched watched(tree, {"gone"});
    unlink(tree.at("gone/file.txt").c_str());
    rmdir(tree.at("gone").c_str());
    Drained deleted = drain(watched.watch);
    EXPECT_TRUE(deleted.changes.count("gone/file.txt"));
    EXPECT_EQ(deleted.changes["gone"], OS_CHANGE_ENTRY | OS_CHANGE_FOLDER);

    TempTree outer;
    std::string moved = outer.at("moved");
    ASSERT_EQ(rename(tree.root.c_str(), moved.c_str()), 0);
    Drained self = drain(watched.watch);
    EXPECT_EQ(self.changes[""], OS_CHANGE_ENTRY | OS_CHANGE_FOLDER);
    ASSERT_EQ(rename(moved.c_str(), tree.root.c_str()), 0);
}

TEST(Watch, FolderReachedAgainThroughALinkIsNotWatchedTwice) {
    TempTree tree;
    tree.file("real/file.txt", "x");
    tree.link("alias", "real");
    Watched watched(tree, {"real"});
    EXPECT_TRUE(os_watch_folder(watched.watch, str_view(tree.at("real"))));
    EXPECT_FALSE(os_watch_folder(watched.watch, str_view(tree.at("alias"))));
}

TEST(Watch, QueueOverflowIsReportedAndTheWatchGoesOn) {
    TempTree tree;
    Watched watched(tree, {});
    int queued = 16384;
    if (FILE *limit = fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
        if (fscanf(limit, "%d", &queued) != 1) queued = 16384;
        fclose(limit);
    }
    // Each file brings two events (creation, close after write) that the
    // kernel cannot merge with the one before.
    for (int i = 0; i <= queued / 2; i++) tree.file("f" + std::to_string(i), "");
    EXPECT_FALSE(drain(watched.watch).complete);
    Drained after = drain(watched.watch);
    EXPECT_TRUE(after.complete);
    EXPECT_TRUE(after.changes.empty());
    tree.file("later.txt", "x");
    EXPECT_TRUE(drain(watched.watch).changes.count("later.txt"));
}

TEST(FileStat, SizeTimesAndIdentityFollowTheFile) {
    TempTree tree;
    std::string path = tree.file("file.txt", "12345");
    tree.link("link", "file.txt");
    OsFileStat before, through_link, folder;
    ASSERT_TRUE(os_file_stat(str_view(path), &before));
    EXPECT_EQ(before.size, 5u);
    EXPECT_FALSE(before.is_folder);
    ASSERT_TRUE(os_file_stat(str_view(tree.at("link")), &through_link));
    EXPECT_EQ(through_link.id.file, before.id.file);
    EXPECT_EQ(through_link.id.volume, before.id.volume);
    ASSERT_TRUE(os_file_stat(str_view(tree.root), &folder));
    EXPECT_TRUE(folder.is_folder);
    EXPECT_NE(folder.id.file, before.id.file);

    chmod(path.c_str(), 0600);
    OsFileStat changed;
    ASSERT_TRUE(os_file_stat(str_view(path), &changed));
    EXPECT_EQ(changed.modified, before.modified);
    EXPECT_GE(changed.changed, before.changed);

    // Replaced by another file of the same size: the identity tells.
    tree.file("other.txt", "abcde");
    rename(tree.at("other.txt").c_str(), path.c_str());
    OsFileStat replaced;
    ASSERT_TRUE(os_file_stat(str_view(path), &replaced));
    EXPECT_EQ(replaced.size, 5u);
    EXPECT_NE(replaced.id.file, before.id.file);

    OsFileStat missing;
    EXPECT_FALSE(os_file_stat(str_view(tree.at("none")), &missing));
    EXPECT_FALSE(os_file_stat(Str{0, nullptr}, &missing));
}

TEST(PhysicalMemory, IsKnownAndPlausible) {
    u64 bytes = os_physical_memory();
    EXPECT_GE(bytes, 64ull << 20);
    EXPECT_LT(bytes, 1ull << 50);
}
