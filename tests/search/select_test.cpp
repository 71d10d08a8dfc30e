// Which files a search reads: ignore files, .git, binary files, the file
// filter, and the counts of what was left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support/temp_tree.h"
#include "search/ignore_files.h"
#include "search/search.h"
#include "search/worker.h"

// The files searched, relative to folder, sorted: a pattern that matches
// any character gives every file read (none of them is empty) its record.
static std::vector<std::string> searched(const std::string &folder, const SearchOptions &options = SearchOptions{},
                                         SearchSummary *summary = nullptr) {
    SearchOptions any_text = options;
    any_text.match.regex = true;
    search_run_now(str_view(folder), S("."), any_text);
    std::vector<std::string> files;
    results_begin_read();
    for (u32 i = 0; i < result_file_count(); i++) {
        std::string path = text_of(result_file(i)->folder) + "/" + text_of(result_file(i)->name);
        files.push_back(path.substr(folder.size() + 1));
    }
    if (summary) *summary = result_summary();
    results_end_read();
    std::sort(files.begin(), files.end());
    return files;
}

static SearchOptions no_ignore() {
    SearchOptions options;
    options.use_ignore_files = false;
    return options;
}

TEST(Select, IgnoreFilesCountInsideGitTreesOnly) {
    TempTree tree;
    tree.file("plain/.gitignore", "*.log\n");
    tree.file("plain/a.log", "needle");
    tree.file("plain/.ignore", "*.tmp\n");
    tree.file("plain/a.tmp", "needle");
    tree.folder("repo/.git");
    tree.file("repo/.git/config", "needle");
    tree.file("repo/.gitignore", "*.log\n*.dat\n");
    tree.file("repo/a.log", "needle");
    tree.file("repo/keep.log", "needle");
    tree.file("repo/.ignore", "!keep.log\n*.tmp\n"); // beats the .gitignore beside it
    tree.file("repo/a.txt", "needle");
    tree.file("repo/nested/.git", "gitdir: elsewhere\n"); // a file, as in a submodule
    tree.file("repo/nested/b.dat", "needle");                // the outer .gitignore stops here
    tree.file("repo/nested/b.tmp", "needle");                // the outer .ignore does not
    std::vector<std::string> expected = {
        "plain/.gitignore", "plain/.ignore", "plain/a.log", "repo/.gitignore", "repo/.ignore",
        "repo/a.txt",       "repo/keep.log", "repo/nested/b.dat"};
    EXPECT_EQ(searched(tree.root), expected);
    // Searched from a tree's top, nothing above it counts.
    EXPECT_EQ(searched(tree.root + "/repo/nested"), (std::vector<std::string>{"b.dat", "b.tmp"}));
    // Without them every file is read, .git's too.
    EXPECT_EQ(searched(tree.root, no_ignore()).size(), 13u);
}

TEST(Select, AnIgnoredFolderIsNotEnteredAndCountsOnce) {
    TempTree tree;
    tree.folder(".git");
    tree.file(".gitignore", "build/\n!build/keep\nout/*\n!out/keep\n");
    tree.file("build/keep", "needle");
    tree.file("build/a", "needle");
    tree.file("build/deep/b", "needle");
    tree.file("out/keep", "needle");
    tree.file("out/a", "needle");
    SearchSummary summary;
    EXPECT_EQ(searched(tree.root, SearchOptions{}, &summary), (std::vector<std::string>{".gitignore", "out/keep"}));
    EXPECT_EQ(summary.skipped[SKIPPED_IGNORED], 3u); // .git, build/ and out/a
    EXPECT_EQ(summary.files_searched, 2u);
}

// Searched from below a tree's top, the top's rules see paths from the top.
TEST(Select, RulesOfTheFoldersAboveApply) {
    TempTree tree;
    tree.folder(".git");
    tree.file(".gitignore", "/src/*.o\nsrc/gen/\n/top.txt\n");
    tree.file("src/.ignore", "*.tmp\n");
    tree.file("src/a.o", "needle");
    tree.file("src/sub/b.o", "needle");
    tree.file("src/gen/c", "needle");
    tree.file("src/sub/d.tmp", "needle");
    tree.file("src/sub/top.txt", "needle");
    EXPECT_EQ(searched(tree.root + "/src/sub"), (std::vector<std::string>{"b.o", "top.txt"}));
    EXPECT_EQ(searched(tree.root + "/src"), (std::vector<std::string>{".ignore", "sub/b.o", "sub/top.txt"}));
}

// A worktree's .git file points to its folder in the main repository, whose
// commondir leads to the folder holding info/exclude.
TEST(Select, ExcludeFileOfAWorktree) {
    TempTree tree;
    tree.file("main/.git/info/exclude", "*.wt\n");
    tree.file("main/.git/worktrees/w/commondir", "../..\n");
    tree.file("w/.git", "gitdir: ../main/.git/worktrees/w\n");
    tree.file("w/a.wt", "needle");
    tree.file("w/b.txt", "needle");
    EXPECT_EQ(searched(tree.root + "/w"), (std::vector<std::string>{"b.txt"}));
}

TEST(Select, BinaryFilesAreSkippedUnlessAsked) {
    TempTree tree;
    tree.file("text", "needle\n");
    tree.file("binary", std::string("needle\0", 7));
    tree.file("late-nul", std::string(8000, 'x') + std::string("\0needle", 7));
    SearchSummary summary;
    EXPECT_EQ(searched(tree.root, SearchOptions{}, &summary), (std::vector<std::string>{"late-nul", "text"}));
    EXPECT_EQ(summary.skipped[SKIPPED_BINARY], 1u);
    SearchOptions binary_too;
    binary_too.skip_binary_files = false;
    EXPECT_EQ(searched(tree.root, binary_too).size(), 3u);
}

TEST(Select, TooLargeFilesAreCounted) {
    TempTree tree;
    tree.file("small", "needle");
    tree.file("large", std::string(200, 'x'));
    SearchOptions options;
    options.max_file_size = 100;
    SearchSummary summary;
    EXPECT_EQ(searched(tree.root, options, &summary), (std::vector<std::string>{"small"}));
    EXPECT_EQ(summary.skipped[SKIPPED_TOO_LARGE], 1u);
}

TEST(Select, FileFilterPatterns) {
    TempTree tree;
    for (const char *path : {"a.cpp", "a.h", "a_test.cpp", "src/b.cpp", "src/b.txt", "src/gen/c.cpp", "build/d.cpp",
                             "code/e.h", "deep/code/f.h", "my file.txt"}) {
        tree.file(path, "needle");
    }
    struct { const char *filter; std::vector<std::string> files; } cases[] = {
        {"", {"a.cpp", "a.h", "a_test.cpp", "build/d.cpp", "code/e.h", "deep/code/f.h", "my file.txt", "src/b.cpp",
              "src/b.txt", "src/gen/c.cpp"}},
        {"*.cpp", {"a.cpp", "a_test.cpp", "build/d.cpp", "src/b.cpp", "src/gen/c.cpp"}},
        {"*.cpp !*_test.cpp !build/", {"a.cpp", "src/b.cpp", "src/gen/c.cpp"}},
        {"src/ !src/gen/", {"src/b.cpp", "src/b.txt"}},
        {"!src/ !build/ !*.h", {"a.cpp", "a_test.cpp", "my file.txt"}},
        {"code/*.h", {"code/e.h"}},
        {"code/", {"code/e.h", "deep/code/f.h"}},
        {"my\\ file.txt", {"my file.txt"}},
    };
    for (auto &c : cases) {
        SearchOptions options = no_ignore();
        options.file_filter = str_from_cstr(c.filter);
        EXPECT_EQ(searched(tree.root, options), c.files) << c.filter;
    }
}

TEST(Select, ExcludesFileOfAGitConfiguration) {
    static Arena arena = arena_create(1 << 16); // arenas live as long as the process
    struct { const char *config; const char *value; } cases[] = {
        {"[core]\n\texcludesFile = ~/.ignores\n", "~/.ignores"},
        {"[Core]\nEXCLUDESFILE=/a b  # comment\n", "/a b"},
        {"[core]\n\texcludesfile = \"/with space \" ; comment\n", "/with space "},
        {"[core] excludesfile = /same-line\n", "/same-line"},
        {"[core]\nexcludesfile = /first\n[core]\nexcludesfile = /second\n", "/second"},
        {"[core \"sub\"]\nexcludesfile = /no\n", nullptr},
        {"[user]\nexcludesfile = /no\n", nullptr},
        {"[core]\nexcludesfile = /a\\\\b\\\n/c\n", "/a\\b/c"},
        {"[core]\n# excludesfile = /no\n", nullptr},
        {"", nullptr},
    };
    for (auto &c : cases) {
        Str value = git_config_excludes_file(&arena, str_from_cstr(c.config));
        if (c.value) EXPECT_EQ(text_of(value), c.value) << c.config;
        else EXPECT_EQ(value.data, nullptr) << c.config;
    }
}
