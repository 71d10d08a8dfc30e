// Searches of a tree kept in memory while the tree changes, each compared
// with vorrex-search -j 1 run on the same tree right after: the kept tree
// must give the rows of a fresh walk of the disk, byte for byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "../support/kept_search.h"
#include "../support/posix_tree.h"

// What vorrex-search -j 1 prints for the query on the folder.
static std::string command_line_rows(const std::string &folder, const std::string &query) {
    std::string command = std::string("'" VORREX_BUILD_DIR "/vorrex-search' -j 1 '") + folder + "' '" + query + "'";
    std::string rows;
    FILE *output = popen(command.c_str(), "r");
    if (!output) return "(vorrex-search did not start)";
    char buffer[65536];
    for (size_t got; (got = fread(buffer, 1, sizeof(buffer), output)) > 0;) rows.append(buffer, got);
    pclose(output);
    return rows;
}

static void append(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

struct KeptSearchTest : ::testing::Test {
    TempTree disk;
    void SetUp() override {
        disk.file("top.txt", "needle at the top\n");
        disk.file("a/one.txt", "one\nneedle one\n");
        disk.file("a/two.txt", "two needle\n");
        disk.file("a/deep/three.txt", "needle\nthree\nneedle\n");
        disk.file("b/four.txt", "no match\n");
        disk.file("b/binary.bin", std::string("needle\0", 7));
        disk.file("ignored/.gitignore", "*.log\nskipped/\n");
        disk.folder("ignored/.git");
        disk.file("ignored/kept.txt", "needle kept\n");
        disk.file("ignored/noise.log", "needle in a log\n");
        disk.file("ignored/skipped/inside.txt", "needle inside\n");
        // Rows enough to fill a chunk's first room for findings many times.
        std::string rows;
        for (int i = 0; i < 6000; i++) rows += "needle row " + std::to_string(i) + "\n";
        disk.file("many/4/rows.txt", rows);
        for (int i = 0; i < 300; i++) {
            disk.file("many/" + std::to_string(i % 9) + "/f" + std::to_string(i) + ".txt",
                      "x needle " + std::to_string(i) + (i % 3 ? "\nplain\n" : "\n"));
        }
        // The first search walks the disk, then lists the folder and reads its
        // files into memory; later ones search memory.
        for (int i = 0; i < 3; i++) ASSERT_EQ(kept_rows(disk.root, "needle"), command_line_rows(disk.root, "needle"));
    }
    void expect_as_on_disk(const std::string &what) {
        for (const char *query : {"needle", "one", "needle o"}) {
            EXPECT_EQ(kept_rows(disk.root, query), command_line_rows(disk.root, query)) << what << ", " << query;
        }
    }
};

TEST_F(KeptSearchTest, EveryChangeBetweenSearchesShowsInTheNext) {
    u64 bytes = 0;
    kept_rows(disk.root, "needle", &bytes);
    EXPECT_GT(bytes, 0u);
    struct Case {
        const char *what;
        std::function<void(const TempTree &)> change;
    };
    const Case cases[] = {
        {"create file", [](const TempTree &t) { t.file("a/new.txt", "a new needle\n"); }},
        {"append", [](const TempTree &t) { append(t.at("b/four.txt"), "needle appended\n"); }},
        {"truncate", [](const TempTree &t) { EXPECT_EQ(truncate(t.at("a/deep/three.txt").c_str(), 7), 0); }},
        {"delete file", [](const TempTree &t) { unlink(t.at("top.txt").c_str()); }},
        {"rename file", [](const TempTree &t) { rename(t.at("a/new.txt").c_str(), t.at("b/0.txt").c_str()); }},
        {"create folder", [](const TempTree &t) { t.file("c/d/five.txt", "five needle\n"); }},
        {"delete folder",
         [](const TempTree &t) {
             unlink(t.at("c/d/five.txt").c_str());
             rmdir(t.at("c/d").c_str());
         }},
        {"rename folder", [](const TempTree &t) { rename(t.at("a").c_str(), t.at("z").c_str()); }},
        // The renamed folder's watches, those below it too, come again only
        // with its listing.
        {"append below a renamed folder", [](const TempTree &t) { append(t.at("z/deep/three.txt"), "needle below\n"); }},
        {"rename away and back",
         [](const TempTree &t) {
             rename(t.at("z").c_str(), t.at("y").c_str());
             rename(t.at("y").c_str(), t.at("z").c_str());
         }},
        {"append below a folder renamed away and back",
         [](const TempTree &t) { append(t.at("z/deep/three.txt"), "needle deeper\n"); }},
        {"file replaced by a link",
         [](const TempTree &t) {
             unlink(t.at("b/four.txt").c_str());
             t.link("b/four.txt", "../z/one.txt");
         }},
        {"folder replaced by a link",
         [](const TempTree &t) {
             rename(t.at("many/3").c_str(), t.at("many3").c_str());
             t.link("many/3", "../z");
         }},
        // The walk does not enter the kernel's views of the system, and
        // neither does the listing of a kept tree.
        {"link to /proc", [](const TempTree &t) { t.link("proc", "/proc"); }},
        {"ignore file changed", [](const TempTree &t) { t.file("ignored/.gitignore", "kept.txt\n"); }},
        // Neither a file nor a folder, yet it makes its folder a tree's top.
        {"dangling link named .git",
         [](const TempTree &t) {
             t.file("b/.gitignore", "*.txt\n");
             t.link("b/.git", "nowhere");
         }},
        {"binary file made text", [](const TempTree &t) { t.file("b/binary.bin", "needle one, text now\n"); }},
    };
    for (const Case &c : cases) {
        c.change(disk);
        expect_as_on_disk(c.what);
    }
}

TEST_F(KeptSearchTest, ChangesDuringASearchShowInTheNext) {
    std::atomic<bool> done{false};
    std::thread changer([&] {
        for (int i = 0; !done.load(); i++) {
            append(disk.at("many/" + std::to_string(i % 9) + "/f" + std::to_string(i % 300) + ".txt"),
                   "needle again " + std::to_string(i) + "\n");
            disk.file("b/churn" + std::to_string(i % 7) + ".txt", "needle " + std::to_string(i) + "\n");
            if (i % 3 == 0) unlink(disk.at("b/churn" + std::to_string((i + 3) % 7) + ".txt").c_str());
            if (i % 5 == 0) rename(disk.at("many/8").c_str(), disk.at("many/8b").c_str());
            if (i % 5 == 2) rename(disk.at("many/8b").c_str(), disk.at("many/8").c_str());
        }
    });
    for (int i = 0; i < 30; i++) kept_rows(disk.root, i % 2 ? "needle" : "needle a");
    done.store(true);
    changer.join();
    expect_as_on_disk("after the changes");
}

TEST_F(KeptSearchTest, OverflowingTheWatchQueueLeavesTheNextSearchRight) {
    int queued = 16384;
    if (FILE *limit = fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
        if (fscanf(limit, "%d", &queued) != 1) queued = 16384;
        fclose(limit);
    }
    for (int i = 0; i <= queued / 2; i++) unlink(disk.file("b/f" + std::to_string(i), "").c_str());
    // Lost with the events beyond the queue's end.
    append(disk.at("a/deep/three.txt"), "needle lost\n");
    disk.file("b/late.txt", "late needle\n");
    expect_as_on_disk("after the overflow");
}

// Files with more rows than a chunk's waiting findings can ever hold: the
// chunk of one fills up while the rows of one before it are handed over,
// waits for its turn and then hands its rows straight over.
TEST_F(KeptSearchTest, ChunksDenseWithRowsKeepEveryRowInOrder) {
    std::string rows;
    for (int i = 0; i < 120000; i++) rows += "needle\n";
    for (int i = 0; i < 4; i++) disk.file("many/5/dense" + std::to_string(i) + ".txt", rows);
    for (int i = 0; i < 2; i++) EXPECT_EQ(kept_rows(disk.root, "needle"), command_line_rows(disk.root, "needle")) << i;
}

// The counts of the status line for the search that ran last.
static std::string last_counts() {
    results_begin_read();
    SearchSummary summary = result_summary();
    results_end_read();
    std::string counts = std::to_string(summary.files_searched) + " searched";
    for (u32 i = 0; i < SKIP_REASONS; i++) counts += ", " + std::to_string(summary.skipped[i]);
    return counts;
}

TEST_F(KeptSearchTest, NarrowingKeepsEveryRowOfTheLongerQuery) {
    // Each query holds the one before; files change in between. Files passed
    // over are passed over again, and counted so, until they change.
    const char *queries[] = {"ne", "nee", "needl", "needle", "needle 1", "needle 12"};
    for (int i = 0; i < 6; i++) {
        if (i == 3) disk.file("many/0/f0.txt", "no match now\n");
        if (i == 4) disk.file("b/new.txt", "needle 12 fresh\n");
        if (i == 5) append(disk.at("b/four.txt"), "needle 123\n");
        if (i == 5) disk.file("b/binary.bin", "needle 12, text now\n");
        EXPECT_EQ(kept_rows(disk.root, queries[i]), command_line_rows(disk.root, queries[i])) << queries[i];
        std::string narrowed = last_counts();
        kept_rows(disk.root, "unrelated");
        kept_rows(disk.root, queries[i]); // the whole tree, which the next query narrows
        EXPECT_EQ(narrowed, last_counts()) << queries[i];
    }
}

// The first search of a folder leaves in memory the files a search chooses,
// and only those.
TEST(KeptSearch, TheFirstSearchLeavesItsFilesInMemory) {
    TempTree t;
    t.file("a.txt", "needle a\n");
    t.file("b.bin", std::string("needle\0", 7));
    t.file("git/.gitignore", "*.log\n");
    t.folder("git/.git");
    t.file("git/kept.txt", "needle kept\n");
    t.file("git/left-out.log", std::string(1000, 'x'));
    u64 bytes = 0;
    EXPECT_EQ(kept_rows(t.root, "needle", &bytes), command_line_rows(t.root, "needle"));
    EXPECT_EQ(bytes, 9u + 7u + 6u + 12u);
}

TEST_F(KeptSearchTest, ZeroTurnsTheCacheOff) {
    u64 bytes = 1;
    EXPECT_EQ(worker_rows(disk.root, "needle", 0, 4, &bytes), command_line_rows(disk.root, "needle"));
    EXPECT_EQ(bytes, 0u);
}

TEST(KeptSearch, AFolderTooLargeForTheBudgetIsSearchedOnTheDiskEachTime) {
    TempTree large;
    // Some 6000 entries with long names: more than a budget of 1 MB can list.
    std::string padding(180, 'n');
    for (int i = 0; i < 6000; i++) {
        large.file("f" + std::to_string(i % 40) + "/" + padding + std::to_string(i), i % 1000 ? "x\n" : "needle\n");
    }
    for (int search = 0; search < 3; search++) {
        u64 bytes = 1;
        EXPECT_EQ(worker_rows(large.root, "needle", 1, 4, &bytes), command_line_rows(large.root, "needle")) << search;
        EXPECT_EQ(bytes, 0u) << search;
    }
}

// The ignore files a watch does not see: those above the searched folder,
// the tree's .git/info/exclude and the global ones, each changed between
// searches of the kept tree.
TEST(KeptSearch, IgnoreFilesOutsideTheWatchedTreeCountAtEverySearch) {
    TempTree outer;
    outer.folder(".git/info");
    outer.file(".gitignore", "");
    for (const char *name : {"a.txt", "b.log", "c.tmp", "d.md"}) outer.file(std::string("top/") + name, "needle\n");
    const char *kept_config = getenv("XDG_CONFIG_HOME");
    std::string previous_config = kept_config ? kept_config : "";
    setenv("XDG_CONFIG_HOME", outer.at("config").c_str(), 1);
    std::string top = outer.at("top");
    for (int i = 0; i < 3; i++) ASSERT_EQ(kept_rows(top, "needle"), command_line_rows(top, "needle"));
    struct Case {
        const char *what;
        std::function<void(const TempTree &)> change;
    };
    const Case cases[] = {
        {"ignore file above", [](const TempTree &t) { t.file(".gitignore", "*.log\n"); }},
        {"the tree's exclude file", [](const TempTree &t) { t.file(".git/info/exclude", "*.tmp\n"); }},
        {"global ignore file", [](const TempTree &t) { t.file("config/git/ignore", "*.md\n"); }},
        {"git config naming another",
         [](const TempTree &t) {
             t.file("other-ignore", "a.txt\n");
             t.file("config/git/config", "[core]\n\texcludesfile = " + t.at("other-ignore") + "\n");
         }},
        {"ignore file above emptied", [](const TempTree &t) { t.file(".gitignore", ""); }},
    };
    for (const Case &c : cases) {
        c.change(outer);
        EXPECT_EQ(kept_rows(top, "needle"), command_line_rows(top, "needle")) << c.what;
    }
    if (kept_config) setenv("XDG_CONFIG_HOME", previous_config.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}
