#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "helpers.h"
#include "platform/win32/win32.h"

static std::string read_back(const std::string &path) {
    Str contents = os_read_file(str_view(path));
    std::string result = text_of(contents);
    os_free_file(&contents);
    return result;
}

static std::vector<std::string> names_in(const TempTree &folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((wide(folder.root) + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = utf8(entry.cFileName);
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Reading, ContentsEndInNulAndFailuresAreEmpty) {
    TempTree folder;
    folder.file("empty.txt", "");
    folder.file("text.txt", std::string("a\0b\r\nc", 6));
    folder.folder("sub");

    Str empty = os_read_file(str_view(folder.at("empty.txt")));
    EXPECT_EQ(empty.size, 0u);
    ASSERT_NE(empty.data, nullptr);
    EXPECT_EQ(empty.data[0], 0);
    os_free_file(&empty);
    EXPECT_EQ(empty.data, nullptr);

    Str full = os_read_file(str_view(folder.at("text.txt")));
    ASSERT_EQ(full.size, 6u);
    EXPECT_EQ(std::string(full.data, 6), std::string("a\0b\r\nc", 6));
    EXPECT_EQ(full.data[6], 0);
    os_free_file(&full);

    for (std::string missing : {folder.at("missing.txt"), folder.at("sub"), folder.root, std::string()}) {
        Str none = os_read_file(str_view(missing));
        EXPECT_EQ(none.size, 0u) << missing;
        EXPECT_EQ(none.data, nullptr) << missing;
    }
}

TEST(Reading, SizeLimitTurnsAwayLargerFilesOnly) {
    TempTree folder;
    folder.file("ten.txt", "0123456789");
    struct {
        u64 limit;
        bool read;
    } cases[] = {{0, true}, {9, false}, {10, true}, {11, true}};
    for (auto c : cases) {
        Str contents = os_read_file_up_to(str_view(folder.at("ten.txt")), c.limit);
        EXPECT_EQ(contents.data != nullptr, c.read) << c.limit;
        EXPECT_EQ(contents.size, c.read ? 10u : 0u) << c.limit;
        os_free_file(&contents);
    }
}

// A file too large for the 32-bit heap sizes is skipped whole instead of
// being read with a wrapped-around size; the listing still reports its
// 64-bit size.
TEST(Reading, FileLargerThanFourGigabytesIsSkipped) {
    TempTree folder;
    std::wstring path = wide(folder.at("huge.bin"));
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    size.QuadPart = 0x100000005LL; // read as 32 bits this would be 5 bytes
    ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    CloseHandle(file);

    Str contents = os_read_file(str_view(folder.at("huge.bin")));
    EXPECT_EQ(contents.size, 0u);
    EXPECT_EQ(contents.data, nullptr);

    static u64 listed_size;
    os_list_folder(str_view(folder.root), [](void *, Str, Str, u64 size, u8) {
        listed_size = size;
        return true;
    }, nullptr);
    EXPECT_EQ(listed_size, 0x100000005ull);
}

TEST(Writing, WritesAtTheStartAndKeepsALongerTail) {
    TempTree folder;
    std::string path = folder.at("note.txt");
    EXPECT_EQ(os_write_file(str_view(path), 10, "0123456789"), 0u);
    EXPECT_EQ(read_back(path), "0123456789");
    EXPECT_EQ(os_write_file(str_view(path), 3, "abc"), 0u);
    EXPECT_EQ(read_back(path), "abc3456789");
    EXPECT_EQ(os_write_file(str_view(folder.at("no/such/folder.txt")), 3, "abc"), 1u);
}

TEST(Replacing, ReplacesWholeAndLeavesNoTemporaryFile) {
    TempTree folder;
    std::string path = folder.at("saved_paths.txt");
    EXPECT_EQ(os_replace_file(str_view(path), 5, "first"), 0u); // no old file
    EXPECT_EQ(read_back(path), "first");
    folder.file("saved_paths.txt", "a much longer old content");
    EXPECT_EQ(os_replace_file(str_view(path), 3, "new"), 0u);
    EXPECT_EQ(read_back(path), "new");
    EXPECT_EQ(os_replace_file(str_view(path), 0, ""), 0u);
    EXPECT_EQ(read_back(path), "");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"saved_paths.txt"});
}

TEST(Replacing, FailureLeavesTheOldStateAndNoTemporaryFile) {
    TempTree folder;
    EXPECT_EQ(os_replace_file(str_view(folder.at("missing/x.txt")), 3, "new"), 1u);

    // A folder in the way cannot be replaced by a file.
    folder.folder("taken");
    folder.file("taken/inside.txt", "kept");
    EXPECT_EQ(os_replace_file(str_view(folder.at("taken")), 3, "new"), 2u);
    EXPECT_EQ(read_back(folder.at("taken/inside.txt")), "kept");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"taken"});
}

// The id of a process that has ended: this test program, started to list
// its tests.
static DWORD ended_pid() {
    std::wstring line = L"\"" + wide(test_program_path()) + L"\" --gtest_list_tests";
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process)) {
        return 0;
    }
    WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return process.dwProcessId;
}

TEST(Replacing, LeftoversOfEndedProcessesAreRemoved) {
    DWORD pid = ended_pid();
    ASSERT_NE(pid, 0u);
    std::string ended = std::to_string(pid), self = std::to_string(GetCurrentProcessId());
    TempTree folder;
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {"saved_paths.txt." + ended + ".1.tmp", true},
        {"saved_paths.txt." + self + ".4.tmp", true}, // an earlier process with this id
        {"saved_paths.txt", false},
        {"saved_paths.txt." + ended + ".tmp", false},
        {"saved_paths.txt." + ended + "-1.tmp", false},
        {"saved_paths.txt." + ended + ".1.tmp.bak", false},
        {"saved_queries.txt." + ended + ".1.tmp", false},
    };
    for (const auto &c : cases) folder.file(c.name, "x");
    os_remove_replace_leftovers(str_view(folder.at("saved_paths.txt")));
    for (const auto &c : cases) {
        EXPECT_EQ(GetFileAttributesW(wide(folder.at(c.name)).c_str()) == INVALID_FILE_ATTRIBUTES, c.removed) << c.name;
    }
}

TEST(Deleting, MissingCountsAsDeleted) {
    TempTree folder;
    folder.file("x.txt", "x");
    folder.folder("sub");
    EXPECT_EQ(os_delete_file(str_view(folder.at("x.txt"))), 0u);
    EXPECT_FALSE(os_path_exists(str_view(folder.at("x.txt"))));
    EXPECT_EQ(os_delete_file(str_view(folder.at("x.txt"))), 0u);
    EXPECT_EQ(os_delete_file(str_view(folder.at("sub"))), 1u);
}

TEST(PathExists, FilesAndFoldersButNotMissingOnes) {
    TempTree folder;
    folder.file("x.txt", "x");
    EXPECT_TRUE(os_path_exists(str_view(folder.at("x.txt"))));
    EXPECT_TRUE(os_path_exists(str_view(folder.root)));
    EXPECT_TRUE(os_path_exists(str_view(folder.root + "/")));
    EXPECT_FALSE(os_path_exists(str_view(folder.at("y.txt"))));
}

struct Listed {
    u64 size;
    u8 kind;
    bool operator==(const Listed &other) const { return size == other.size && kind == other.kind; }
};
static std::map<std::string, Listed> listed;
static std::string listed_folder;
static int listed_calls;

static bool record_entry(void *, Str folder, Str name, u64 size, u8 kind) {
    listed_folder = text_of(folder);
    listed[text_of(name)] = Listed{size, kind};
    EXPECT_EQ(name.data[name.size], 0);
    listed_calls++;
    return true;
}

static std::map<std::string, Listed> list(const std::string &folder) {
    listed.clear();
    listed_calls = 0;
    os_list_folder(str_view(folder), record_entry, nullptr);
    return listed;
}

TEST(ListFolder, EntriesWithSizesWhateverTheTrailingSeparator) {
    TempTree folder;
    folder.file("a.txt", "abc");
    folder.file("Grüße 日本.txt", "12345");
    folder.file(".hidden", "");
    folder.folder("sub");
    folder.folder("ünïcode");
    std::map<std::string, Listed> expected = {{"a.txt", {3, OS_ENTRY_FILE}},
                                              {"Grüße 日本.txt", {5, OS_ENTRY_FILE}},
                                              {".hidden", {0, OS_ENTRY_FILE}},
                                              {"sub", {0, OS_ENTRY_FOLDER}},
                                              {"ünïcode", {0, OS_ENTRY_FOLDER}}};
    std::string backslashed = folder.root;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    for (std::string spelling : {folder.root, folder.root + "/", backslashed + "\\"}) {
        EXPECT_EQ(list(spelling), expected) << spelling;
        EXPECT_EQ(listed_calls, 5) << spelling;
        EXPECT_EQ(listed_folder, spelling);
    }
}

TEST(ListFolder, NothingForFilesMissingFoldersAndEmptyText) {
    TempTree folder;
    folder.file("a.txt", "abc");
    for (std::string path : {folder.at("a.txt"), folder.at("missing"), std::string()}) {
        list(path);
        EXPECT_EQ(listed_calls, 0) << path;
    }
}

TEST(ListFolder, CallbackReturningFalseStops) {
    TempTree folder;
    for (const char *name : {"1", "2", "3"}) folder.file(name, "");
    static int calls;
    calls = 0;
    os_list_folder(str_view(folder.root), [](void *, Str, Str, u64, u8) {
        calls++;
        return false;
    }, nullptr);
    EXPECT_EQ(calls, 1);
}

TEST(FolderId, SameFolderThroughAnySpelling) {
    TempTree folder;
    folder.folder("one");
    folder.folder("two");
    OsFileId one, again, two, spelled;
    ASSERT_TRUE(os_folder_id(str_view(folder.at("one")), &one));
    ASSERT_TRUE(os_folder_id(str_view(folder.at("one/")), &again));
    ASSERT_TRUE(os_folder_id(str_view(folder.at("two/../one")), &spelled));
    ASSERT_TRUE(os_folder_id(str_view(folder.at("two")), &two));
    EXPECT_EQ(one.volume, again.volume);
    EXPECT_EQ(one.file, again.file);
    EXPECT_EQ(one.file, spelled.file);
    EXPECT_NE(one.file, two.file);
    folder.file("file.txt", "not a folder");
    OsFileId none;
    EXPECT_FALSE(os_folder_id(str_view(folder.at("three")), &none));
    EXPECT_FALSE(os_folder_id(str_view(folder.at("file.txt")), &none));

}

TEST(ExeFolder, FolderOfThisProgramWithSlashes) {
    Str folder = os_exe_folder();
    std::string expected = test_program_path();
    expected.erase(expected.rfind('/') + 1);
    EXPECT_EQ(text_of(folder), expected);
    EXPECT_EQ(folder.data[folder.size], 0);
    EXPECT_EQ(os_exe_folder().data, folder.data);
}
