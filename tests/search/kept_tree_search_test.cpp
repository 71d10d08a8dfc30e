// A tree kept in memory on every system: after each change the search from
// memory gives the rows of one thread walking the disk. Where the system
// reports changes some time after they were made (wine), the search is
// repeated until the change is seen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../support/kept_search.h"
#include "../support/temp_tree.h"
#include "platform/os.h"

// The rows of the disk, and whether the kept tree came to give them within
// ten seconds.
static bool kept_comes_to_disk(const std::string &folder, const std::string &query, std::string *kept,
                               std::string *disk) {
    *disk = worker_rows(folder, query, 0, 1);
    for (int i = 0; i < 200; i++) {
        *kept = kept_rows(folder, query);
        if (*kept == *disk) return true;
        os_sleep_ms(50);
    }
    return false;
}

TEST(KeptTreeSearch, EveryChangeShowsInTheSearchFromMemory) {
    TempTree t;
    t.file("top.txt", "needle at the top\n");
    t.file("a/one.txt", "one\nneedle one\n");
    t.file("a/deep/three.txt", "needle\nthree\nneedle\n");
    t.file("b/four.txt", "no match\n");
    for (int i = 0; i < 60; i++) t.file("many/f" + std::to_string(i) + ".txt", "x needle " + std::to_string(i) + "\n");
    std::string kept, disk;
    // Walked, then listed, then read and kept, then searched from memory.
    for (int i = 0; i < 3; i++) ASSERT_TRUE(kept_comes_to_disk(t.root, "needle", &kept, &disk)) << kept;
    u64 bytes = 0;
    kept_rows(t.root, "needle", &bytes);
    EXPECT_GT(bytes, 0u);
    namespace fs = std::filesystem;
    struct Case {
        const char *what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"create file", [&] { t.file("a/new.txt", "a new needle\n"); }},
        {"append", [&] { std::ofstream(TempTree::native(t.at("b/four.txt")), std::ios::app) << "needle appended\n"; }},
        {"truncate", [&] { fs::resize_file(TempTree::native(t.at("a/deep/three.txt")), 7); }},
        {"delete file", [&] { fs::remove(TempTree::native(t.at("top.txt"))); }},
        {"rename file", [&] { fs::rename(TempTree::native(t.at("a/new.txt")), TempTree::native(t.at("b/0.txt"))); }},
        {"create folder", [&] { t.file("c/d/five.txt", "five needle\n"); }},
        {"delete folder", [&] { fs::remove_all(TempTree::native(t.at("c"))); }},
        {"rename folder", [&] { fs::rename(TempTree::native(t.at("a")), TempTree::native(t.at("z"))); }},
    };
    for (const Case &c : cases) {
        c.change();
        EXPECT_TRUE(kept_comes_to_disk(t.root, "needle", &kept, &disk)) << c.what << "\nkept:\n" << kept << "disk:\n" << disk;
    }
}
