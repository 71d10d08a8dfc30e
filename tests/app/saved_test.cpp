#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../support/temp_tree.h"
#include "app/main.h"
#include "app/saved.h"
#include "app/settings.h"
#include "platform/os.h"

struct SavedLists : ::testing::Test {
    TempTree temp;

    void SetUp() override { reset(); }
    void TearDown() override {
        free_list(&saved_paths);
        free_list(&saved_queries);
    }
    // Empty lists and fields, for each test and for each row of a table test.
    void reset() {
        if (!frame_arena.blocks) frame_arena = arena_create(1000000);
        free_list(&saved_paths);
        free_list(&saved_queries);
        saved_paths = array_create(sizeof(SavedEntry), 128);
        saved_queries = array_create(sizeof(SavedEntry), 128);
        strbuf_set(&path_field, S(""));
        strbuf_set(&query_field, S(""));
        remember_last_path = true;
        remember_last_query = true;
    }
    static void free_list(Array *list) {
        for (u64 i = 0; i < list->count; i++) strbuf_free(&array_at<SavedEntry>(*list, i)->text);
        if (list->data) os_free(list->data);
        *list = Array{};
    }

    static std::vector<std::string> entries(const Array &list) {
        std::vector<std::string> texts;
        for (u64 i = 0; i < list.count; i++) {
            const SavedEntry *entry = array_at<SavedEntry>(list, i);
            texts.push_back((entry->active ? "" : "inactive:") + text_of(str_of(entry->text)));
        }
        return texts;
    }
    static void add(Array *list, const char *entry_text, u8 active = 1) {
        SavedEntry entry = {active, strbuf_from(strlen(entry_text), entry_text)};
        array_push(list, sizeof(SavedEntry), &entry);
    }
};

using Texts = std::vector<std::string>;

TEST_F(SavedLists, LoadsLinesAsFieldTextAndEntries) {
    struct {
        const char *paths_file;
        const char *field;
        Texts paths;
    } cases[] = {
        {"D:/one\r\nD:/two\r\nD:/three", "D:/one", {"D:/two", "D:/three"}},
        {"D:/one\nD:/two\n", "D:/one", {"D:/two"}},
        {"only line", "only line", {}},
        {"D:\\first\r\nD:\\work\\", "D:/first", {"D:/work/"}},
        {"\r\nD:/a\r\n\r\n   \r\n\"\"\r\n \" D:/b \"\t\r\n", "", {"D:/a", "D:/b"}},
        {"f\r\nD:/x\ry", "f", {"D:/x y"}},
        {"f\r\nD:/same\r\nD:/same", "f", {"D:/same", "D:/same"}},
        {"", "", {}},
    };
    for (const auto &c : cases) {
        reset();
        temp.file("saved_paths.txt", c.paths_file);
        load_saved_list_in(&saved_paths, str_view(temp.root_slash));
        EXPECT_EQ(text_of(str_of(path_field)), c.field) << c.paths_file;
        EXPECT_EQ(entries(saved_paths), c.paths) << c.paths_file;
    }
}

TEST_F(SavedLists, QueryLinesStayAsTheyAreExceptBackslashes) {
    temp.file("saved_queries.txt", "last\r\na\\b\r\n  \r\n\"quoted\"\r\nx\ry\r\n");
    load_saved_list_in(&saved_queries, str_view(temp.root_slash));
    EXPECT_EQ(text_of(str_of(query_field)), "last");
    EXPECT_EQ(entries(saved_queries), (Texts{"a/b", "  ", "\"quoted\"", "x\ry"}));
    EXPECT_EQ(saved_paths.count, 0u);
    EXPECT_EQ(path_field.size, 0u);
}

TEST_F(SavedLists, RememberSettingDecidesWhetherLineOneIsRestored) {
    temp.file("saved_queries.txt", "secret\r\nkept");
    strbuf_set(&query_field, S("from command line"));
    remember_last_query = false;
    load_saved_list_in(&saved_queries, str_view(temp.root_slash));
    EXPECT_EQ(text_of(str_of(query_field)), "from command line");
    EXPECT_EQ(entries(saved_queries), (Texts{"kept"}));

    // An empty line 1 never clears the field.
    temp.file("saved_paths.txt", "\r\nD:/p");
    strbuf_set(&path_field, S("D:/typed"));
    load_saved_list_in(&saved_paths, str_view(temp.root_slash));
    EXPECT_EQ(text_of(str_of(path_field)), "D:/typed");
}

TEST_F(SavedLists, MissingFileChangesNothing) {
    strbuf_set(&path_field, S("D:/keep"));
    load_saved_list_in(&saved_paths, str_view(temp.root_slash));
    EXPECT_EQ(text_of(str_of(path_field)), "D:/keep");
    EXPECT_EQ(saved_paths.count, 0u);
}

TEST_F(SavedLists, WritesFieldTextThenActiveEntries) {
    struct {
        const char *field;
        std::vector<std::pair<const char *, u8>> list;
        const char *file;
    } cases[] = {
        {"D:/now", {{"D:/a", 1}, {"D:/gone", 0}, {"D:/b", 1}}, "D:/now\r\nD:/a\r\nD:/b"},
        {"", {{"D:/a", 1}, {"D:/b", 1}}, "\r\nD:/a\r\nD:/b"},
        {"D:/alone", {{"D:/gone", 0}}, "D:/alone"},
        {"", {}, ""},
        // A line break inside a text never starts a line of its own.
        {"D:/x\ny", {{"D:/a\r\nb", 1}}, "D:/x y\r\nD:/a  b"},
    };
    for (const auto &c : cases) {
        reset();
        strbuf_set(&path_field, str_from_cstr(c.field));
        for (auto &entry : c.list) add(&saved_paths, entry.first, entry.second);
        write_saved_list_in(&saved_paths, str_view(temp.root_slash));
        EXPECT_EQ(temp.read("saved_paths.txt"), c.file) << c.field;
    }
}

TEST_F(SavedLists, WrittenListsLoadBack) {
    strbuf_set(&query_field, S(""));
    add(&saved_queries, "first query");
    add(&saved_queries, "unsaved", 0);
    add(&saved_queries, "tab\tand \"quotes\"");
    write_saved_list_in(&saved_queries, str_view(temp.root_slash));
    strbuf_set(&path_field, S("D:/w"));
    add(&saved_paths, "D:/one/");
    write_saved_list_in(&saved_paths, str_view(temp.root_slash));

    reset();
    strbuf_set(&query_field, S("typed"));
    load_saved_list_in(&saved_queries, str_view(temp.root_slash));
    load_saved_list_in(&saved_paths, str_view(temp.root_slash));
    EXPECT_EQ(text_of(str_of(query_field)), "typed"); // the empty last query restores nothing
    EXPECT_EQ(entries(saved_queries), (Texts{"first query", "tab\tand \"quotes\""}));
    EXPECT_EQ(text_of(str_of(path_field)), "D:/w");
    EXPECT_EQ(entries(saved_paths), (Texts{"D:/one/"}));
}
