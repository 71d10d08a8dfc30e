#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

#include <algorithm>
#include <atomic>
#include <thread>
#include <set>
#include <string>
#include <vector>

#include "../support/posix_tree.h"
#include "platform/os.h"
#include "search/search.h"
#include "search/complete.h"
#include "search/stores.h"
#include "search/walk.h"
#include "search/worker.h"

// The rows of a search of folder, paths relative to it: "# path" for a
// header, "path:row:column:byte:text" for a match.
static std::vector<std::string> search_rows(const std::string &folder, const std::string &query,
                                            const SearchOptions &options = SearchOptions{}) {
    search_run_now(str_view(folder), str_view(query), options);
    std::vector<std::string> rows;
    results_begin_read();
    for (u64 i = 0; i < result_line_count(); i++) {
        const ResultLine *line = result_line(i);
        const ResultFile *file = result_file(line->file_index);
        std::string path = text_of(file->folder) + "/" + text_of(file->name);
        path = path.substr(std::min(path.size(), folder.size() + 1));
        if (line->is_file_header) {
            EXPECT_EQ(line->row + line->column + line->byte, 0u);
            EXPECT_EQ(line->text.data, nullptr);
            rows.push_back("# " + path);
        } else {
            EXPECT_EQ(line->text.data[line->text.size], 0);
            rows.push_back(path + ":" + std::to_string(line->row) + ":" + std::to_string(line->column) + ":" +
                           std::to_string(line->byte) + ":" + text_of(line->text));
        }
    }
    results_end_read();
    return rows;
}

static std::vector<std::string> match_paths(const std::vector<std::string> &rows) {
    std::vector<std::string> paths;
    for (auto &row : rows) {
        if (row[0] != '#') paths.push_back(row.substr(0, row.find(':')));
    }
    return paths;
}

TEST(Walk, RowsOfOneFile) {
    struct { std::string contents; std::vector<std::string> rows; std::string query = "needle"; } cases[] = {
        {"needle", {"# f", "f:1:1:0:needle"}},
        {"ab\ncd needle", {"# f", "f:2:4:6:cd needle"}},
        {"x needle needle\n", {"# f", "f:1:3:2:x needle needle"}},
        {"1\n2\nneedle\n4\n5\n6\nneedle 7\n", {"# f", "f:3:1:4:needle", "f:7:1:17:needle 7"}},
        {"a\r\nb needle\r\n", {"# f", "f:2:3:5:b needle"}},
        {"\tfoo\tbar  needle\t \r\n", {"# f", "f:1:11:10:foo\tbar  needle"}}, // inner tabs kept
        // A match past the first 400 bytes: the row from shortly before it.
        {std::string(600, 'x') + "needle\n", {"# f", "f:1:601:600:" + std::string(20, 'x') + "needle"}},
        {std::string("\0\0needle\0", 9), {"# f", "f:1:3:2:" + std::string("\0\0needle\0", 9)}},
        {"caf\xc3\xa9 needle \xe9", {"# f", "f:1:7:6:caf\xc3\xa9 needle \xe9"}},
        {"needl", {}},
        {"no match here", {}},
        {"\tfoo\tbar  ", {"# f", "f:1:6:5:foo\tbar"}, "bar"},
    };
    SearchOptions binary_too;
    binary_too.skip_binary_files = false;
    for (auto &c : cases) {
        TempTree tree;
        tree.file("f", c.contents);
        EXPECT_EQ(search_rows(tree.root, c.query, binary_too), c.rows) << c.contents;
    }
}

// The order the walk must follow: a folder's files in listing order, then
// its subfolders depth first in listing order.
static void expected_order(const std::string &folder, const std::string &relative, std::vector<std::string> *files) {
    std::vector<std::string> names, folders;
    DIR *dir = opendir(folder.c_str());
    while (dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        (entry->d_type == DT_DIR ? folders : names).push_back(name);
    }
    closedir(dir);
    for (auto &name : names) files->push_back(relative + name);
    for (auto &name : folders) expected_order(folder + "/" + name, relative + name + "/", files);
}

TEST(Walk, FilesBeforeSubfoldersDepthFirst) {
    TempTree tree;
    for (const char *path : {"f1", "f2", "f3", "a/f4", "a/b/f5", "a/b/c/f6", "d/f7", "d/e/f8", "g/f9"}) {
        tree.file(path, std::string(path) == "f2" ? "nothing" : "needle");
    }
    std::vector<std::string> order;
    expected_order(tree.root, "", &order);
    std::vector<std::string> rows = search_rows(tree.root, "needle");
    std::vector<std::string> expected_rows;
    for (auto &path : order) {
        if (path == "f2") continue;
        expected_rows.push_back("# " + path);
        expected_rows.push_back(path + ":1:1:0:needle");
    }
    EXPECT_EQ(rows, expected_rows);

    // Only files with rows get a record, in walk order; every file read is
    // counted.
    order.erase(std::find(order.begin(), order.end(), "f2"));
    results_begin_read();
    ASSERT_EQ(result_file_count(), order.size());
    for (u32 i = 0; i < order.size(); i++) {
        const ResultFile *file = result_file(i);
        EXPECT_EQ(text_of(file->folder) + "/" + text_of(file->name), tree.at(order[i]));
    }
    EXPECT_EQ(result_summary().files_searched, order.size() + 1);
    results_end_read();
}

// The walk keeps a listing for each folder on its path and those queued to
// be listed ahead, not one per folder or file of the tree; and the queue
// changes nothing in what it visits, or in which order, even when nobody
// else takes from it.
TEST(Walk, MemoryFollowsTheDepthAndListingAheadKeepsTheOrder) {
    TempTree tree;
    for (int folder = 0; folder < 80; folder++) {
        for (int file = 0; file < 3; file++) tree.file("d" + std::to_string(folder) + "/f" + std::to_string(file), "x");
    }
    tree.file("a/b/c/d/e/deep", "x");
    tree.file("a/b/side/other", "x");
    static Arena arena = arena_create(1 << 16); // arenas live as long as the process
    static const std::atomic<u8> never_stopped{0};
    static std::vector<std::string> visited;
    auto walk_with = [&](ListingAhead *ahead) {
        visited.clear();
        Walk walk = {&arena, &never_stopped, [](void *, Str folder, Str name, u64, bool) {
                         visited.push_back(text_of(folder) + "/" + text_of(name));
                         return true;
                     }};
        walk.ahead = ahead;
        walk_tree(&walk, str_view(tree.root), SearchOptions{});
        EXPECT_EQ(walk.listings.in_use, 0u);
        u64 made = 0;
        for (FolderListing *listing = walk.listings.made_listings; listing; listing = listing->made) made++;
        walk_release(&walk);
        return made;
    };
    EXPECT_EQ(walk_with(nullptr), 6u); // the searched folder, a, b, c, d, e
    std::vector<std::string> alone = visited;
    EXPECT_EQ(alone.size(), 80u * 3 + 2);
    static ListingAhead ahead;
    static Signal idle;
    ahead.stop = &never_stopped;
    ahead.idle = &idle;
    EXPECT_LT(walk_with(&ahead), 50u); // of the 87 folders
    EXPECT_EQ(visited, alone);
}

TEST(Walk, HiddenFilesAndOddNamesAreSearched) {
    TempTree tree;
    std::vector<std::string> names = {".hidden/f", "sp ace/it's \"q\" $HOME.txt", "a\\b/c", "\xe9t\xe9"};
    for (auto &name : names) tree.file(name, "needle");
    std::vector<std::string> found = match_paths(search_rows(tree.root, "needle"));
    std::sort(found.begin(), found.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(found, names);
}

// Backslashes typed into the folder show as "/"; below it they are part of
// the names the system gives.
TEST(Walk, TypedBackslashesShowAsSlashes) {
    TempTree tree;
    tree.file("a\\b/f", "needle");
    tree.file("a\\b/c\\d/f", "needle");
    search_run_now(str_view(tree.root + "/a\\b"), S("needle"), SearchOptions{});
    std::set<std::string> folders;
    results_begin_read();
    for (u32 i = 0; i < result_file_count(); i++) folders.insert(text_of(result_file(i)->folder));
    results_end_read();
    EXPECT_EQ(folders, (std::set<std::string>{tree.root + "/a/b", tree.root + "/a/b/c\\d"}));
}

// A root's files are "/" + name, with "/" as their folder.
TEST(Walk, FilePathsBelowARoot) {
    struct { const char *folder, *path; } cases[] = {
        {"/", "/etc"}, {"C:/", "C:/etc"}, {"/a", "/a/etc"}, {"C:", "C:/etc"}, {"", "/etc"},
    };
    for (auto c : cases) {
        FilePath path;
        ASSERT_TRUE(file_path_set(&path, str_from_cstr(c.folder), S("etc")));
        EXPECT_EQ(std::string(path.text, path.size), c.path) << c.folder;
        EXPECT_EQ(std::string(file_path_folder(path).data, file_path_folder(path).size), c.folder);
        EXPECT_EQ(std::string(file_path_name(path).data, file_path_name(path).size), "etc");
    }
}

TEST(Walk, LinksAreFollowedAndLoopsEnd) {
    TempTree tree;
    tree.file("real/x", "needle");
    tree.link("to-real", "real");
    tree.link("to-x", "real/x");
    tree.link("real/up", "..");           // back to the searched folder
    tree.link("real/self", ".");          // to itself
    tree.file("m1/f", "needle");
    tree.file("m2/f", "needle");
    tree.link("m1/to-m2", "../m2");       // two folders linking to each other
    tree.link("m2/to-m1", "../m1");
    tree.link("broken", "missing");
    make_fifo(tree, "pipe");
    make_fifo(tree, "real/pipe");
    std::vector<std::string> found = match_paths(search_rows(tree.root, "needle"));
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = {"m1/f", "m1/to-m2/f", "m2/f", "m2/to-m1/f", "real/x", "to-real/x", "to-x"};
    EXPECT_EQ(found, expected);
}

TEST(Walk, MaxFileSize) {
    TempTree tree;
    tree.file("small/f", "needle" + std::string(94, '.'));  // 100 bytes
    tree.file("large/f", "needle" + std::string(95, '.'));  // 101 bytes
    struct { u64 limit; std::vector<std::string> found; } cases[] = {
        {100, {"small/f"}}, {101, {"large/f", "small/f"}}, {0, {"large/f", "small/f"}},
    };
    for (auto &c : cases) {
        std::vector<std::string> found = match_paths(search_rows(tree.root, "needle", SearchOptions{c.limit}));
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found) << c.limit;
        results_begin_read();
        EXPECT_EQ(result_summary().files_searched, c.found.size()) << "skipped files are not counted";
        results_end_read();
    }
}

TEST(Walk, AFileWithoutRowsIsCountedAndGetsNoRecord) {
    for (const char *contents : {"nee", "no match here", ""}) {
        TempTree tree;
        tree.file("f", contents);
        EXPECT_TRUE(search_rows(tree.root, "needle").empty());
        results_begin_read();
        EXPECT_EQ(result_file_count(), 0u) << contents;
        EXPECT_EQ(result_summary().files_searched, 1u) << contents;
        results_end_read();
    }
}

static u64 completion_total() {
    results_begin_read();
    u64 total = completion_match_count() + completion_other_count();
    results_end_read();
    return total;
}

TEST(Job, ChoiceOfSearchCompletionOrNothing) {
    TempTree tree;
    tree.file("dir/f", "needle");
    tree.folder("dir/sub");
    struct { std::string path, query; u64 rows, completions; } cases[] = {
        {tree.at("dir"), "needle", 2, 0},
        {tree.at("dir"), "", 0, 0},          // an empty query searches nothing
        {tree.at("dir/"), "needle", 0, 1},   // a trailing "/" lists completions only
        {tree.at("dir/f"), "needle", 0, 0},  // a file: a search that finds nothing
        {tree.at("dir/s"), "needle", 0, 1},  // not a path: completions
        {"", "needle", 0, 0},
    };
    for (auto &c : cases) {
        EXPECT_EQ(search_rows(c.path, c.query).size(), c.rows) << c.path << " " << c.query;
        EXPECT_EQ(completion_total(), c.completions) << c.path;
        EXPECT_EQ(search_running.load(), 0);
    }
}

// A search of more rows than the stores keep between requests, then a
// small one, then the large one again: each reads its own rows whole.
TEST(Job, ASearchAfterOneOfManyRowsReadsItsOwnRows) {
    TempTree tree;
    std::string lines;
    for (int i = 0; i < 70000; i++) lines += "row " + std::to_string(i) + "\n";
    tree.file("many/f", lines);
    tree.file("few/f", "one row\n");
    for (int round = 0; round < 2; round++) {
        std::vector<std::string> many = search_rows(tree.at("many"), "row");
        ASSERT_EQ(many.size(), 70001u);
        EXPECT_EQ(many.back(), "f:70000:1:" + std::to_string(lines.size() - 10) + ":row 69999");
        EXPECT_EQ(search_rows(tree.at("few"), "row"), (std::vector<std::string>{"# f", "f:1:5:4:one row"}));
    }
}

static SearchSummary summary_of(const std::string &path, const std::string &query, u64 limit = 0) {
    search_run_now(str_view(path), str_view(query), SearchOptions{limit});
    results_begin_read();
    SearchSummary summary = result_summary();
    results_end_read();
    return summary;
}

TEST(Job, TheSummaryCountsWhatTheSearchDid) {
    TempTree tree;
    tree.file("dir/a", "needle\nneedle\nhay");
    tree.file("dir/sub/b", "needle");
    tree.file("dir/sub/c", "hay");
    tree.file("dir/big", "needle" + std::string(200, '.'));
    tree.file("dir/locked", "needle");
    chmod(tree.at("dir/locked").c_str(), 0);
    bool root = geteuid() == 0; // reads every file whatever its mode

    SearchSummary found = summary_of(tree.at("dir"), "needle", 100);
    EXPECT_EQ(found.state, SEARCH_FINISHED);
    EXPECT_EQ(found.matches, root ? 4u : 3u);
    EXPECT_EQ(found.files_with_matches, root ? 3u : 2u);
    EXPECT_EQ(found.files_searched, root ? 4u : 3u);
    EXPECT_EQ(found.skipped[SKIPPED_TOO_LARGE], 1u);
    EXPECT_EQ(found.skipped[SKIPPED_UNREADABLE], root ? 0u : 1u);
    EXPECT_EQ(found.skipped[SKIPPED_BINARY] + found.skipped[SKIPPED_IGNORED], 0u);

    SearchSummary none = summary_of(tree.at("dir/sub"), "absent");
    EXPECT_EQ(none.state, SEARCH_FINISHED);
    EXPECT_EQ(none.matches + none.files_with_matches + none.skipped[SKIPPED_TOO_LARGE], 0u);
    EXPECT_EQ(none.files_searched, 2u);

    EXPECT_EQ(summary_of(tree.at("dir"), "").state, SEARCH_NO_QUERY);
    EXPECT_EQ(summary_of(tree.at("nowhere"), "needle").state, SEARCH_NO_FOLDER);
    EXPECT_EQ(summary_of(tree.at("dir/"), "needle").state, SEARCH_NO_FOLDER);

    // A raised request that is not taken yet has no summary.
    search_request(str_view(tree.at("dir")), S("needle"), SearchOptions{});
    results_begin_read();
    SearchSummary waiting = result_summary();
    results_end_read();
    EXPECT_EQ(waiting.state, SEARCH_WAITING);
    EXPECT_EQ(waiting.matches + waiting.files_searched, 0u);
    chmod(tree.at("dir/locked").c_str(), 0644);
}

TEST(Job, ARaisedRequestHidesTheRowsAndScrollsToTheTop) {
    TempTree tree;
    tree.file("f", "needle");
    search_run_now(str_view(tree.root), S("needle"), SearchOptions{});
    results_begin_read();
    EXPECT_EQ(result_line_count(), 2u);
    results_end_read();
    result_scroll.store(5);
    search_request(str_view(tree.root), S("needle2"), SearchOptions{});
    EXPECT_EQ(result_scroll.load(), 0);
    EXPECT_EQ(search_requested.load(), 1);
    EXPECT_EQ(needs_redraw.load(), 1);
    results_begin_read();
    EXPECT_EQ(result_line_count(), 0u);
    results_end_read();
}

TEST(Job, FiveChangesBeforeATakeGiveOneJobWithTheFinalTextsAndOptions) {
    TempTree tree;
    tree.file("f", "q1\nq2\nfinal q5\n");
    u64 limit = 0;
    for (const char *query : {"q1", "q2", "q3", "q4", "q5"}) {
        search_request(str_view(tree.root), str_from_cstr(query), SearchOptions{++limit});
    }
    SearchJob job;
    ASSERT_TRUE(search_take_request(&job));
    EXPECT_EQ(text_of(job.query), "q5");
    EXPECT_EQ(job.options.max_file_size, 5u);
    EXPECT_EQ(text_of(job.path), tree.root);
    EXPECT_FALSE(search_take_request(&job)); // nothing else is pending
}

TEST(Job, CallbacksStopAtOnceOnANewRequest) {
    TempTree tree;
    std::string file = tree.file("f", "needle");
    search_run_now(str_view(tree.root), S("needle"), SearchOptions{});
    search_requested.store(1);
    Str folder = str_view(tree.root);
    static Arena arena = arena_create(1 << 16); // arenas live as long as the process
    static int visits;
    visits = 0;
    Walk walk = {&arena, &search_requested, [](void *, Str, Str, u64, bool) { return ++visits > 0; }};
    walk_tree(&walk, folder, SearchOptions{});
    EXPECT_EQ(visits, 0);
    walk_release(&walk);
    CompletionListing listing = {&arena, S("")};
    EXPECT_FALSE(collect_completion(&listing, folder, S("sub"), 0, OS_ENTRY_FOLDER));
    results_begin_read();
    EXPECT_EQ(result_file_count(), 1u);
    EXPECT_EQ(completion_match_count() + completion_other_count(), 0u);
    results_end_read();
    search_requested.store(0);
}

// Completions ----------------------------------------------------------------

// The folders of a folder in listing order, links to folders included.
static std::vector<std::string> listing_order(const std::string &folder) {
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    while (dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        std::error_code error;
        if (name != "." && name != ".." && std::filesystem::is_directory(folder + "/" + name, error)) {
            names.push_back(name);
        }
    }
    closedir(dir);
    return names;
}

TEST(Completion, PrefixAndOthersInListingOrder) {
    TempTree tree;
    for (const char *name : {"Projects", "programs", "Music", "\xc3\x89lan", "pr"}) tree.folder(name);
    tree.file("profile.txt", "");
    std::vector<std::string> order = listing_order(tree.root);
    auto in_order = [&](std::set<std::string> names) {
        std::vector<std::string> listed;
        for (auto &name : order) {
            if (names.count(name)) listed.push_back(name);
        }
        return listed;
    };
    std::set<std::string> all(order.begin(), order.end());
    struct { std::string typed; std::set<std::string> matches, others; } cases[] = {
        {"/pro", {"Projects", "programs"}, {"Music", "\xc3\x89lan", "pr"}}, // "pr" is shorter than the prefix
        {"/PRO", {"Projects", "programs"}, {"Music", "\xc3\x89lan", "pr"}},
        {"/progr", {"programs"}, {"Projects", "Music", "\xc3\x89lan", "pr"}},
        {"/\xc3\xa9", {}, all}, // no case beyond ASCII
        {"/", all, {}},
        {"///", all, {}},
        {"/missing/x", {}, {}},
    };
    for (auto &c : cases) {
        search_run_now(str_view(tree.root + c.typed), S("q"), SearchOptions{});
        std::vector<std::string> matches, others;
        results_begin_read();
        for (u64 i = 0; i < completion_match_count(); i++) matches.push_back(text_of(completion_match(i)));
        for (u64 i = 0; i < completion_other_count(); i++) others.push_back(text_of(completion_other(i)));
        EXPECT_EQ(result_line_count(), 0u);
        results_end_read();
        EXPECT_EQ(matches, in_order(c.matches)) << c.typed;
        EXPECT_EQ(others, in_order(c.others)) << c.typed;
    }
}

TEST(Completion, NothingWithoutAFolderToList) {
    for (const char *typed : {"", "abc", "/vorrex-surely-missing/x"}) {
        search_run_now(str_from_cstr(typed), S("q"), SearchOptions{});
        EXPECT_EQ(completion_total(), 0u) << typed;
    }
}

TEST(Completion, TheRootFolderOffersItsFolders) {
    std::vector<std::string> root_folders = listing_order("/");
    ASSERT_NE(std::find(root_folders.begin(), root_folders.end(), "usr"), root_folders.end());
    struct { const char *typed; bool all_match; } cases[] = {{"/", true}, {"///", true}, {"/US", false}};
    for (auto &c : cases) {
        search_run_now(str_from_cstr(c.typed), S("q"), SearchOptions{});
        std::vector<std::string> matches, others;
        results_begin_read();
        for (u64 i = 0; i < completion_match_count(); i++) matches.push_back(text_of(completion_match(i)));
        for (u64 i = 0; i < completion_other_count(); i++) others.push_back(text_of(completion_other(i)));
        results_end_read();
        EXPECT_EQ(matches.size() + others.size(), root_folders.size()) << c.typed;
        if (c.all_match) EXPECT_EQ(matches, root_folders) << c.typed;
        else EXPECT_NE(std::find(matches.begin(), matches.end(), "usr"), matches.end()) << c.typed;
    }
}

// Taking a request waits until the interface has left its (outermost)
// reading span; the interface itself never waits.
TEST(Job, TakingARequestWaitsForTheOutermostReadingSpan) {
    TempTree tree;
    tree.file("f", "needle");
    search_run_now(str_view(tree.root), S("needle"), SearchOptions{});
    results_begin_read();
    results_begin_read(); // a handler reading inside the frame's span
    results_end_read();
    const ResultLine *row = result_line(1);
    std::atomic<bool> taken{false};
    std::thread worker([&] {
        search_run_now(str_view(tree.root), S("other"), SearchOptions{});
        taken.store(true);
    });
    os_sleep_ms(50);
    EXPECT_FALSE(taken.load());
    EXPECT_EQ(text_of(row->text), "needle");
    results_end_read();
    worker.join();
    EXPECT_TRUE(taken.load());
}
