#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "../../support/posix_tree.h"
#include "platform/os.h"

struct Entry {
    u64 size;
    u8 kind;
};
struct Listing {
    std::map<std::string, Entry> entries;
    Str folder;
    int calls_left;
};

static bool record_entry(void *context, Str folder, Str name, u64 size, u8 kind) {
    Listing *listing = (Listing *)context;
    listing->folder = folder;
    EXPECT_EQ(name.data[name.size], 0);
    listing->entries[text_of(name)] = Entry{size, kind};
    return --listing->calls_left > 0;
}

static Str listed_folder;

static std::map<std::string, Entry> list(const std::string &folder, int limit = 1 << 30) {
    Listing listing = {{}, Str{}, limit};
    os_list_folder(str_view(folder), record_entry, &listing);
    listed_folder = listing.folder;
    return listing.entries;
}

TEST(ReadFile, ContentsAreFollowedByNul) {
    TempTree tree;
    std::string bytes("a\0b\r\n\xff", 6);
    Str read = os_read_file(str_view(tree.file("data.bin", bytes)));
    ASSERT_NE(read.data, nullptr);
    EXPECT_EQ(text_of(read), bytes);
    EXPECT_EQ(read.data[read.size], 0);
    os_free_file(&read);
    EXPECT_EQ(read.data, nullptr);
    EXPECT_EQ(read.size, 0u);

    Str empty = os_read_file(str_view(tree.file("empty", "")));
    ASSERT_NE(empty.data, nullptr);
    EXPECT_EQ(empty.size, 0u);
    EXPECT_EQ(empty.data[0], 0);
    os_free_file(&empty);
}

TEST(ReadFile, OnlyRegularFilesAreRead) {
    TempTree tree;
    tree.file("real", "text");
    tree.link("to-real", "real");
    tree.link("broken", "missing");
    tree.folder("sub");
    make_fifo(tree, "pipe"); // a blocking open would hang here
    struct { const char *name; bool read; } cases[] = {
        {"real", true}, {"to-real", true}, {"broken", false}, {"sub", false},
        {"pipe", false}, {"missing", false},
    };
    for (auto c : cases) {
        Str read = os_read_file(str_view(tree.at(c.name)));
        EXPECT_EQ(read.data != nullptr, c.read) << c.name;
        if (c.read) {
            EXPECT_EQ(text_of(read), "text") << c.name;
        }
        os_free_file(&read);
    }
    EXPECT_EQ(os_read_file(Str{0, nullptr}).data, nullptr);
    std::string with_nul = tree.at("real") + std::string("\0x", 2);
    EXPECT_EQ(os_read_file(str_view(with_nul)).data, nullptr);
    std::string too_long(PATH_MAX + 10, 'a');
    EXPECT_EQ(os_read_file(str_view(too_long)).data, nullptr);
}

TEST(ReadFile, AFifoIsNeverOpened) {
    // A writer waiting on a FIFO goes on as soon as anyone opens its read
    // end; reading the FIFO's path must leave it waiting.
    TempTree tree;
    std::string pipe = make_fifo(tree, "pipe");
    std::atomic<bool> writer_went_on{false};
    std::thread writer([&] {
        int fd = open(pipe.c_str(), O_WRONLY);
        writer_went_on = true;
        if (fd >= 0) close(fd);
    });
    os_sleep_ms(50);
    EXPECT_EQ(os_read_file(str_view(pipe)).data, nullptr);
    os_sleep_ms(100);
    EXPECT_FALSE(writer_went_on.load());
    int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK); // lets the writer finish
    writer.join();
    close(reader);
}

TEST(ReadFile, FilesBeyondThirtyTwoBitSizesAreNotRead) {
    TempTree tree;
    std::string path = tree.file("huge", "");
    ASSERT_EQ(truncate(path.c_str(), 0x100000000ll), 0); // sparse: takes no space
    Str read = os_read_file(str_view(path));
    EXPECT_EQ(read.data, nullptr);
    EXPECT_EQ(read.size, 0u);
}

TEST(ReadFile, UpToASize) {
    TempTree tree;
    std::string path = tree.file("ten", "0123456789");
    struct { u64 limit; bool read; } cases[] = {{0, true}, {9, false}, {10, true}, {11, true}};
    for (auto c : cases) {
        Str read = os_read_file_up_to(str_view(path), c.limit);
        EXPECT_EQ(read.data != nullptr, c.read) << c.limit;
        os_free_file(&read);
    }
}

TEST(ReadFile, PathNeedsNoNulAfterIt) {
    TempTree tree;
    std::string path = tree.file("f", "abc");
    std::string padded = path + "XYZ";
    Str view = {path.size(), padded.data()};
    Str read = os_read_file(view);
    EXPECT_EQ(text_of(read), "abc");
    os_free_file(&read);
}

TEST(WriteFile, WritesAtTheStartAndKeepsALongerTail) {
    TempTree tree;
    std::string path = tree.file("f", "0123456789");
    EXPECT_EQ(os_write_file(str_view(path), 3, "abc"), 0u);
    Str read = os_read_file(str_view(path));
    EXPECT_EQ(text_of(read), "abc3456789");
    os_free_file(&read);

    std::string fresh = tree.at("new.txt");
    EXPECT_EQ(os_write_file(str_view(fresh), 2, "hi"), 0u);
    read = os_read_file(str_view(fresh));
    EXPECT_EQ(text_of(read), "hi");
    os_free_file(&read);

    EXPECT_EQ(os_write_file(str_view(tree.at("missing/x")), 1, "x"), 1u);
    EXPECT_EQ(os_write_file(str_view(tree.folder("dir")), 1, "x"), 1u);
}

TEST(DeleteFile, MissingCountsAsDeleted) {
    TempTree tree;
    std::string path = tree.file("f", "x");
    EXPECT_EQ(os_delete_file(str_view(path)), 0u);
    EXPECT_FALSE(os_path_exists(str_view(path)));
    EXPECT_EQ(os_delete_file(str_view(path)), 0u);
    EXPECT_EQ(os_delete_file(str_view(tree.folder("dir"))), 1u);
}

TEST(PathExists, FilesFoldersAndLinks) {
    TempTree tree;
    tree.file("f", "x");
    tree.folder("d");
    tree.link("to-d", "d");
    tree.link("broken", "missing");
    struct { const char *name; bool exists; } cases[] = {
        {"f", true}, {"d", true}, {"to-d", true}, {"broken", false}, {"missing", false},
    };
    for (auto c : cases) EXPECT_EQ(os_path_exists(str_view(tree.at(c.name))), c.exists) << c.name;
    EXPECT_FALSE(os_path_exists(Str{0, nullptr}));
}

TEST(ListFolder, EntriesWithLinksFollowed) {
    TempTree tree;
    tree.file("ten", "0123456789");
    tree.file(".hidden", "h");
    tree.file("with space 'q' $x", "");
    tree.folder("sub");
    tree.link("to-sub", "sub");
    tree.link("to-ten", "ten");
    tree.link("broken", "missing");
    make_fifo(tree, "pipe");
    // Directory entries carry no sizes here: files are listed with size 0.
    std::map<std::string, Entry> expected = {
        {"ten", {0, OS_ENTRY_FILE}},      {".hidden", {0, OS_ENTRY_FILE}}, {"with space 'q' $x", {0, OS_ENTRY_FILE}},
        {"sub", {0, OS_ENTRY_FOLDER}},    {"to-sub", {0, OS_ENTRY_FOLDER}}, {"to-ten", {0, OS_ENTRY_FILE}},
        {"broken", {0, OS_ENTRY_OTHER}}, {"pipe", {0, OS_ENTRY_OTHER}},
    };
    for (std::string folder : {tree.root, tree.root + "/"}) {
        auto entries = list(folder);
        EXPECT_EQ(entries.size(), expected.size()) << folder;
        for (auto &[name, entry] : expected) {
            ASSERT_TRUE(entries.count(name)) << name;
            EXPECT_EQ(entries[name].size, entry.size) << name;
            EXPECT_EQ(entries[name].kind, entry.kind) << name;
        }
        EXPECT_EQ(text_of(listed_folder), folder);
    }
}

TEST(ListFolder, StopsWhenTheCallbackSaysSo) {
    TempTree tree;
    for (int i = 0; i < 5; i++) tree.file("f" + std::to_string(i), "");
    EXPECT_EQ(list(tree.root, 1).size(), 1u);
}

TEST(ListFolder, NothingForFilesMissingAndUnreadableFolders) {
    TempTree tree;
    EXPECT_TRUE(list(tree.file("f", "x")).empty());
    EXPECT_TRUE(list(tree.at("missing")).empty());
    EXPECT_TRUE(list("").empty());
    if (geteuid() != 0) { // root reads every folder
        std::string locked = tree.folder("locked");
        tree.file("locked/inside", "x");
        chmod(locked.c_str(), 0);
        EXPECT_TRUE(list(locked).empty());
        chmod(locked.c_str(), 0700);
    }
}

TEST(FolderId, SameFolderThroughLinks) {
    TempTree tree;
    tree.folder("a/b");
    tree.folder("c");
    tree.link("a/b/up", "..");
    OsFileId a, up, c, b;
    ASSERT_TRUE(os_folder_id(str_view(tree.at("a")), &a));
    ASSERT_TRUE(os_folder_id(str_view(tree.at("a/b/up")), &up));
    ASSERT_TRUE(os_folder_id(str_view(tree.at("c")), &c));
    ASSERT_TRUE(os_folder_id(str_view(tree.at("a/b")), &b));
    EXPECT_TRUE(a.volume == up.volume && a.file == up.file);
    EXPECT_FALSE(a.volume == c.volume && a.file == c.file);
    EXPECT_FALSE(a.volume == b.volume && a.file == b.file);
    EXPECT_FALSE(os_folder_id(str_view(tree.file("f", "x")), &a));
    EXPECT_FALSE(os_folder_id(str_view(tree.at("missing")), &a));
}

TEST(ExeFolder, TheTestProgramsFolderWithASlash) {
    Str folder = os_exe_folder();
    char *build = realpath(VORREX_BUILD_DIR, nullptr);
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(text_of(folder), std::string(build) + "/");
    free(build);
    EXPECT_EQ(folder.data[folder.size], 0);
    EXPECT_EQ(os_exe_folder().data, folder.data);
}
