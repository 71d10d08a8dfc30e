#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/text.h"
#include "app/click.h"
#include "app/main.h"

struct Expansion {
    std::string command;
    std::string marks; // '^' where a byte was inserted for a placeholder
};

static Expansion expand(const std::string &command_template, const char *folder, const char *name,
                        u64 row, u64 column, u64 byte) {
    ResultFile file = {str_from_cstr(folder), str_from_cstr(name)};
    ResultLine line = {0, 0, row, column, byte, S("")};
    strbuf_set(&scratch_text, str_view(command_template));
    StrBuf literal = {};
    expand_click_placeholders(&file, &line, &literal);
    Expansion result = {text_of(str_of(scratch_text)), ""};
    for (u64 i = 0; i < literal.size; i++) result.marks += literal.data[i] ? '^' : ' ';
    strbuf_free(&literal);
    return result;
}

// The templates a Windows installation uses by default.
static const std::string EDITOR_TEMPLATE =
    "\"C:/Program Files/Sublime Text/sublime_text.exe\" \"{vorx_file_folder}/{vorx_file_name}\":{vorx_row}:{vorx_column}";
static const std::string EXPLORER_TEMPLATE = "explorer /select,\"{vorx_file_folder_bs}\\{vorx_file_name}\"";

TEST(ClickCommand, ExpandsPlaceholders) {
    ASSERT_EQ(EDITOR_TEMPLATE.size(), 111u);
    ASSERT_EQ(EXPLORER_TEMPLATE.size(), 57u);
    struct {
        std::string command_template;
        const char *folder, *name;
        u64 row, column, byte;
        std::string expected;
    } cases[] = {
        {EDITOR_TEMPLATE, "D:/a/b", "x.txt", 12, 5, 40,
         "\"C:/Program Files/Sublime Text/sublime_text.exe\" \"D:/a/b/x.txt\":12:5"},
        {EXPLORER_TEMPLATE, "D:/a/b", "x.txt", 12, 5, 40, "explorer /select,\"D:\\a\\b\\x.txt\""},
        {"notepad {vorx_file_folder}/{vorx_file_name}", "D:/a/b", "x.txt", 1, 1, 0, "notepad D:/a/b/x.txt"},
        {"e {vorx_byte} {vorx_row}:{vorx_column}", "/f", "n", 1, 1, 0, "e 0 1:1"},
        // Past 2 GiB and 4 GiB the numbers stay exact.
        {"e {vorx_byte} {vorx_row}:{vorx_column}", "/f", "n", 5000000000, 3221225373, 3221225372,
         "e 3221225372 5000000000:3221225373"},
        {"e {vorx_byte}", "/f", "n", 0, 0, 0xFFFFFFFFFFFFFFFFull, "e 18446744073709551615"},
        {"{vorx_file_folder_bs}\\{vorx_file_name}", "D:/a/b", "x.txt", 1, 1, 0, "D:\\a\\b\\x.txt"},
        // Unknown, lone and incomplete placeholders stay as they are.
        {"x {vorx_line} { {{vorx_row}} {vorx_ro", "/f", "n", 7, 1, 0, "x {vorx_line} { {7} {vorx_ro"},
        {"{VORX_ROW}{vorx_row }", "/f", "n", 7, 1, 0, "{VORX_ROW}{vorx_row }"},
        // Inserted text is never expanded again.
        {"open {vorx_file_folder}/{vorx_file_name}", "/a/{vorx_row}", "{vorx_byte}.txt", 3, 4, 5,
         "open /a/{vorx_row}/{vorx_byte}.txt"},
        {"", "/f", "n", 1, 1, 0, ""},
        // A file directly in a root: the root's slash is not doubled by the
        // separator after the folder, and stays when none follows.
        {"open \"{vorx_file_folder}/{vorx_file_name}\"", "/", "x", 1, 1, 0, "open \"/x\""},
        {EDITOR_TEMPLATE, "C:/", "x.txt", 2, 3, 4,
         "\"C:/Program Files/Sublime Text/sublime_text.exe\" \"C:/x.txt\":2:3"},
        {EXPLORER_TEMPLATE, "C:/", "x.txt", 1, 1, 0, "explorer /select,\"C:\\x.txt\""},
        {"{vorx_file_folder}\\{vorx_file_name}", "C:/", "x", 1, 1, 0, "C:\\x"},
        {"xdg-open \"{vorx_file_folder}\"", "/", "x", 1, 1, 0, "xdg-open \"/\""},
        {"open {vorx_file_folder_bs}", "C:/", "x", 1, 1, 0, "open C:\\"},
        {"{vorx_file_folder}/{vorx_file_name}", "/a", "x", 1, 1, 0, "/a/x"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(expand(c.command_template, c.folder, c.name, c.row, c.column, c.byte).command, c.expected)
            << c.command_template;
    }
}

TEST(ClickCommand, MarksInsertedBytesAsLiteral) {
    Expansion e = expand("ed \"{vorx_file_folder}/{vorx_file_name}\" +{vorx_row}", "/a b", "c\"d", 42, 1, 0);
    EXPECT_EQ(e.command, "ed \"/a b/c\"d\" +42");
    EXPECT_EQ(e.marks, "    ^^^^ ^^^   ^^");
}

static bool fake_installed(Str program) {
    for (const char *name : {"gedit", "C:/My Editor/ed.exe"}) {
        if (text_of(program) == name) return true;
    }
    return false;
}

TEST(ClickCommand, DefaultEditorIsTheFirstInstalledOfTheList) {
    struct {
        std::vector<std::string> templates;
        std::string expected;
    } cases[] = {
        {{"code --goto x", "gedit +1 x", "\"C:/My Editor/ed.exe\" x"}, "gedit +1 x"},
        {{"\"C:/My Editor/ed.exe\" x", "gedit +1 x"}, "\"C:/My Editor/ed.exe\" x"},
        {{"gedit\t+1", "gedit"}, "gedit\t+1"},
        {{"code x", "\"gedit", "\"\" gedit", "", " gedit"}, "fallback"}, // no program named
        {{}, "fallback"},
    };
    for (const auto &c : cases) {
        std::vector<Str> templates;
        for (const auto &t : c.templates) templates.push_back(str_view(t));
        Str chosen = first_installed_editor(templates.data(), (u32)templates.size(), fake_installed, S("fallback"));
        EXPECT_EQ(text_of(chosen), c.expected) << (c.templates.empty() ? "" : c.templates[0]);
    }
}
