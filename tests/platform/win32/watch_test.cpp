#include <gtest/gtest.h>

#include <map>
#include <string>

#include "helpers.h"
#include "platform/win32/win32.h"

static void collect_change(void *context, Str path, u32 change) {
    EXPECT_EQ(path.data[path.size], 0);
    ((std::map<std::string, u32> *)context)->operator[](text_of(path)) |= change;
}

// Changes may arrive a while after the call that made them (wine reports
// them asynchronously): drains until every wanted path has come, or gives up
// after a few seconds. Returns false when a drain reported lost changes.
static bool drain_until(OsWatch *watch, std::map<std::string, u32> *changes,
                        std::initializer_list<const char *> wanted) {
    bool complete = true;
    for (int attempt = 0; attempt < 500; attempt++) {
        complete = os_watch_drain(watch, collect_change, changes) && complete;
        bool all = true;
        for (const char *path : wanted) all = all && changes->count(path);
        if (all) return complete;
        Sleep(10);
    }
    return complete;
}

static void append(const std::string &path, const std::string &bytes) {
    HANDLE file = CreateFileW(wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written;
    WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(file);
}

TEST(Watch, ChangesAnywhereBelowTheFolderAreReportedRelativeToIt) {
    TempTree tree;
    tree.file("kept.txt", "one\n");
    tree.folder("sub");
    tree.folder("sub/deep");
    tree.file("sub/deep/inner.txt", "two\n");
    tree.file("doomed.txt", "three\n");
    OsWatch *watch = os_watch_open(str_view(tree.root));
    ASSERT_NE(watch, nullptr);
    // The whole tree is covered by the one request. Wine takes a folder that
    // existed before the watch into it when the folder is opened, as the
    // walk does right after asking for it.
    for (const char *below : {"sub", "sub/deep"}) {
        EXPECT_TRUE(os_watch_folder(watch, str_view(tree.at(below))));
        os_list_folder(str_view(tree.at(below)), [](void *, Str, Str, u64, u8) { return true; }, nullptr);
    }

    struct Case {
        const char *what;
        void (*act)(const TempTree &);
        const char *path;
        u32 change;
    };
    const Case cases[] = {
        {"append top", [](const TempTree &f) { append(f.at("doomed.txt"), "more\n"); }, "doomed.txt",
         OS_CHANGE_CONTENTS},
        {"append", [](const TempTree &f) { append(f.at("sub/deep/inner.txt"), "more\n"); }, "sub/deep/inner.txt",
         OS_CHANGE_CONTENTS},
        {"create", [](const TempTree &f) { f.file("sub/new.txt", "x"); }, "sub/new.txt", OS_CHANGE_ENTRY},
        {"delete", [](const TempTree &f) { DeleteFileW(wide(f.at("doomed.txt")).c_str()); }, "doomed.txt",
         OS_CHANGE_ENTRY},
        {"rename", [](const TempTree &f) { MoveFileW(wide(f.at("kept.txt")).c_str(), wide(f.at("sub/moved.txt")).c_str()); },
         "sub/moved.txt", OS_CHANGE_ENTRY},
        {"folder", [](const TempTree &f) { f.folder("made"); }, "made", OS_CHANGE_ENTRY},
        {"folder rename", [](const TempTree &f) { MoveFileW(wide(f.at("sub")).c_str(), wide(f.at("renamed")).c_str()); },
         "renamed", OS_CHANGE_ENTRY},
    };
    for (const Case &c : cases) {
        c.act(tree);
        std::map<std::string, u32> changes;
        EXPECT_TRUE(drain_until(watch, &changes, {c.path})) << c.what;
        ASSERT_TRUE(changes.count(c.path)) << c.what;
        EXPECT_TRUE(changes[c.path] & c.change) << c.what;
    }
    os_watch_close(watch);
}

TEST(Watch, OverflowIsReportedAndTheWatchGoesOn) {
    TempTree tree;
    OsWatch *watch = os_watch_open(str_view(tree.root));
    ASSERT_NE(watch, nullptr);
    // Far more records, of some 60 bytes each, than the watch's buffer holds.
    for (int i = 0; i < 1500; i++) tree.file("a_rather_long_file_name_" + std::to_string(i) + ".txt", "");
    std::map<std::string, u32> changes;
    bool overflowed = false;
    for (int attempt = 0; attempt < 500 && !overflowed; attempt++) {
        overflowed = !os_watch_drain(watch, collect_change, &changes);
        Sleep(10);
    }
    EXPECT_TRUE(overflowed);
    for (int attempt = 0; attempt < 500 && !os_watch_drain(watch, collect_change, &changes); attempt++) Sleep(10);
    tree.file("later.txt", "x");
    changes.clear();
    EXPECT_TRUE(drain_until(watch, &changes, {"later.txt"}));
    EXPECT_TRUE(changes.count("later.txt"));
    os_watch_close(watch);
}

TEST(Watch, MissingFolderCannotBeWatched) {
    TempTree tree;
    EXPECT_EQ(os_watch_open(str_view(tree.at("missing"))), nullptr);
}

TEST(FileStat, SizeTimesAndIdentityFollowTheFile) {
    TempTree tree;
    tree.file("file.txt", "12345");
    tree.file("other.txt", "abcde");
    OsFileStat file, other, self;
    ASSERT_TRUE(os_file_stat(str_view(tree.at("file.txt")), &file));
    EXPECT_EQ(file.size, 5u);
    EXPECT_FALSE(file.is_folder);
    ASSERT_TRUE(os_file_stat(str_view(tree.at("other.txt")), &other));
    EXPECT_NE(other.id.file, file.id.file);
    ASSERT_TRUE(os_file_stat(str_view(tree.root), &self));
    EXPECT_TRUE(self.is_folder);

    // Time stamps move on with a write; a rename keeps the identity.
    Sleep(20);
    append(tree.at("file.txt"), "6");
    ASSERT_TRUE(MoveFileW(wide(tree.at("file.txt")).c_str(), wide(tree.at("renamed.txt")).c_str()));
    OsFileStat renamed;
    ASSERT_TRUE(os_file_stat(str_view(tree.at("renamed.txt")), &renamed));
    EXPECT_EQ(renamed.size, 6u);
    EXPECT_GT(renamed.modified, file.modified);
    EXPECT_EQ(renamed.id.file, file.id.file);

    OsFileStat missing;
    EXPECT_FALSE(os_file_stat(str_view(tree.at("none")), &missing));
}

TEST(PhysicalMemory, IsKnownAndPlausible) {
    u64 bytes = os_physical_memory();
    EXPECT_GE(bytes, 64ull << 20);
    EXPECT_LT(bytes, 1ull << 50);
}
