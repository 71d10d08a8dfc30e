// A tree kept in memory on every system: after each change the search from
// memory gives the rows vorrex-search -j 1 prints for the same tree right
// after the change, byte for byte. The disk's rows come from another process:
// a search here with another memory budget would start the kept trees anew.
// Where the system reports changes some time after they were made (wine),
// the search is repeated until the change is seen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "../support/kept_search.h"
#include "../support/temp_tree.h"
#include "platform/os.h"

// What vorrex-search -j 1 prints for the query on the folder, through a file
// in the scratch tree. The command starts with its redirection: Windows'
// shell takes a line that starts with a quote for one quoted command. The
// file is read as text, the inverse of the tool's standard output, which
// Windows' C runtime writes in text mode (each line feed as CR LF).
static std::string command_line_rows(const TempTree &scratch, const std::string &folder, const std::string &query) {
    std::string rows_file = scratch.at("rows.txt");
    std::filesystem::remove(TempTree::native(rows_file));
    std::string command =
        "> \"" + rows_file + "\" \"" VORREX_SEARCH_PROGRAM "\" -j 1 \"" + folder + "\" \"" + query + "\"";
    if (std::system(command.c_str()) == -1) return "(vorrex-search did not start)\n";
    std::ifstream output(TempTree::native(rows_file));
    if (!output) return "(vorrex-search printed nothing)\n";
    std::stringstream rows;
    rows << output.rdbuf();
    return rows.str();
}

// Whether the kept tree came to give the rows of the disk within ten seconds.
static bool kept_comes_to_disk(const TempTree &scratch, const std::string &folder, const std::string &query,
                               std::string *kept, std::string *disk) {
    *disk = command_line_rows(scratch, folder, query);
    for (int i = 0; i < 200; i++) {
        *kept = kept_rows(folder, query);
        if (*kept == *disk) return true;
        os_sleep_ms(50);
    }
    return false;
}

TEST(KeptTreeSearch, EveryChangeShowsInTheSearchFromMemory) {
    TempTree t, scratch;
    t.file("top.txt", "needle at the top\n");
    t.file("a/one.txt", "one\nneedle one\n");
    t.file("a/deep/three.txt", "needle\nthree\nneedle\n");
    t.file("b/four.txt", "no match\n");
    t.file("b/binary.bin", std::string("needle\0", 7));
    t.file("ignored/.gitignore", "*.log\n");
    t.folder("ignored/.git");
    t.file("ignored/kept.txt", "needle kept\n");
    t.file("ignored/noise.log", "needle in a log\n");
    for (int i = 0; i < 60; i++) t.file("many/f" + std::to_string(i) + ".txt", "x needle " + std::to_string(i) + "\n");
    std::string kept, disk;
    // Walked, then listed and read into memory, then searched from memory.
    for (int i = 0; i < 3; i++) ASSERT_TRUE(kept_comes_to_disk(scratch, t.root, "needle", &kept, &disk)) << kept;
    u64 bytes = 0;
    kept_rows(t.root, "needle", &bytes);
    EXPECT_GT(bytes, 0u);
    namespace fs = std::filesystem;
    auto rename = [&](const std::string &from, const std::string &to) {
        fs::rename(TempTree::native(t.at(from)), TempTree::native(t.at(to)));
    };
    struct Case {
        const char *what;
        std::function<void()> change;
    };
    // Left to the Linux test: changes below a renamed folder, which wine
    // reports under the folder's old name. Wine at times leaves out the
    // change of a folder made or deleted right in the searched folder while
    // it reports what the folder holds; those count too.
    const Case cases[] = {
        {"create file", [&] { t.file("a/new.txt", "a new needle\n"); }},
        {"append", [&] { std::ofstream(TempTree::native(t.at("b/four.txt")), std::ios::app) << "needle appended\n"; }},
        {"truncate", [&] { fs::resize_file(TempTree::native(t.at("a/deep/three.txt")), 7); }},
        {"delete file", [&] { fs::remove(TempTree::native(t.at("top.txt"))); }},
        {"rename file", [&] { rename("a/new.txt", "b/0.txt"); }},
        {"create folder", [&] { t.file("c/d/five.txt", "five needle\n"); }},
        {"delete folder", [&] { fs::remove_all(TempTree::native(t.at("c"))); }},
        {"rename folder", [&] { rename("a", "z"); }},
        {"ignore file changed", [&] { t.file("ignored/.gitignore", "kept.txt\n"); }},
        {"binary file made text", [&] { t.file("b/binary.bin", "needle one, text now\n"); }},
    };
    for (const Case &c : cases) {
        c.change();
        EXPECT_TRUE(kept_comes_to_disk(scratch, t.root, "needle", &kept, &disk))
            << c.what << "\nkept:\n" << kept << "disk:\n" << disk;
    }
}
