#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "../support/text.h"
#include "search/ignore.h"

// Arenas live as long as the process: the tests share one, emptied for each.
struct IgnoreRulesTest : ::testing::Test {
    Arena &arena = shared_arena();
    static Arena &shared_arena() {
        static Arena arena = arena_create(1 << 20);
        return arena;
    }
    IgnoreRulesTest() { arena_reset(&arena); }
};

// Wildcards, mostly from git's own table of wildmatch cases with "/" as the
// separator.
TEST(IgnoreGlob, GitCases) {
    struct { const char *pattern, *text; bool match; bool fold = false; } cases[] = {
        {"foo", "foo", true},
        {"foo", "bar", false},
        {"", "", true},
        {"???", "foo", true},
        {"??", "foo", false},
        {"*", "foo", true},
        {"f*", "foo", true},
        {"*f", "foo", false},
        {"*foo*", "foo", true},
        {"*ob*a*r*", "foobar", true},
        {"*ab", "aaaaaaabababab", true},
        {"foo\\*", "foo*", true},
        {"foo\\*bar", "foobar", false},
        {"f\\\\oo", "f\\oo", true},
        {"foo\\", "foo\\", false},
        {"*[al]?", "ball", true},
        {"[ten]", "ten", false},
        {"**[!te]", "ten", true},
        {"**[!ten]", "ten", false},
        {"t[a-g]n", "ten", true},
        {"t[!a-g]n", "ten", false},
        {"t[!a-g]n", "ton", true},
        {"t[^a-g]n", "ton", true},
        {"a[]]b", "a]b", true},
        {"a[]-]b", "a-b", true},
        {"a[]-]b", "a]b", true},
        {"a[]-]b", "aab", false},
        {"a[]a-]b", "aab", true},
        {"]", "]", true},
        {"[\\-_]", "-", true},
        {"[\\]]", "]", true},
        {"[\\\\]", "\\", true},
        {"[!\\\\]", "\\", false},
        {"[A-\\\\]", "G", true},
        {"[a-", "a", false},
        {"[[:alpha:]][[:digit:]][[:upper:]]", "a1B", true},
        {"[[:digit:][:upper:][:space:]]", "a", false},
        {"[[:digit:][:upper:][:space:]]", "A", true},
        {"[[:xdigit:]]", "f", true},
        {"[a-c[:digit:]x-z]", "5", true},
        {"[a-c[:digit:]x-z]", "q", false},
        {"[[:abc:]]", "a", false},
        {"[[:]", "[", true},
        {"[[a]", "[", true},
        // Separators.
        {"foo*bar", "foo/baz/bar", false},
        {"foo**bar", "foo/baz/bar", false},
        {"foo**bar", "foobazbar", true},
        {"foo?bar", "foo/bar", false},
        {"foo[/]bar", "foo/bar", false},
        {"f[^eiu][^eiu][^eiu][^eiu][^eiu]r", "foo-bar", true},
        {"f[^eiu][^eiu][^eiu][^eiu][^eiu]r", "foo/bar", false},
        {"foo/**/bar", "foo/baz/bar", true},
        {"foo/**/bar", "foo/b/a/z/bar", true},
        {"foo/**/bar", "foo/bar", true},
        {"foo/**/**/bar", "foo/baz/bar", true},
        {"**/foo", "foo", true},
        {"**/foo", "bar/baz/foo", true},
        {"*/foo", "bar/baz/foo", false},
        {"**/bar*", "foo/bar/baz", false},
        {"**/bar/*", "deep/foo/bar/baz", true},
        {"**/bar/*", "deep/foo/bar/baz/", false},
        {"**/bar/**", "deep/foo/bar/baz/", true},
        {"**/bar/*", "deep/foo/bar", false},
        {"**/bar**", "foo/bar/baz", false},
        {"*/bar/**", "foo/bar/baz/x", true},
        {"*/bar/**", "deep/foo/bar/baz/x", false},
        {"**/bar/*/*", "deep/foo/bar/baz/x", true},
        {"**/**!", "a/b/c!", true},
        {"**/x*y", "a/xb/cy", false},
        {"foo/**", "foo", false},
        {"foo/**", "foo/a/b", true},
        {"-*-*-*-*-*-*-12-*-*-*-m-*-*-*", "-adobe-courier-bold-o-normal--12-120-75-75-m-70-iso8859-1", true},
        {"XXX/*/*/*/*/*/*/12/*/*/*/m/*/*/*", "XXX/adobe/courier/bold/o/normal//12/120/75/75/m/70/iso8859/1", true},
        // Letter case.
        {"foo", "FOO", false},
        {"foo", "FOO", true, true},
        {"FOO*", "foobar", true, true},
        {"[A-Z]", "q", true, true},
        {"[a-z]", "Q", true, true},
        {"[[:upper:]]", "q", true, true},
        {"[B]", "b", true, true},
    };
    for (auto &c : cases) {
        EXPECT_EQ(ignore_glob_match(str_from_cstr(c.pattern), str_from_cstr(c.text), c.fold), c.match)
            << c.pattern << " on " << c.text << (c.fold ? " folding case" : "");
    }
}

// Stars that cannot succeed stop the stars before them from trying again:
// without that this takes minutes.
TEST(IgnoreGlob, ManyStarsFinishAtOnce) {
    std::string pattern, text(60, 'a');
    for (int i = 0; i < 20; i++) pattern += "*a";
    pattern += "*b";
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ignore_glob_match(str_view(pattern), str_view(text), false));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// One ignore file's text against paths relative to its folder.
TEST_F(IgnoreRulesTest, LinesOfAnIgnoreFile) {
    const IgnoreVerdict N = IGNORE_NO_RULE, X = IGNORE_EXCLUDED, I = IGNORE_INCLUDED;
    struct { std::string text; const char *path; bool folder; IgnoreVerdict verdict; bool fold = false; } cases[] = {
        {"#foo", "#foo", false, N},
        {"\\#foo", "#foo", false, X},
        {"\n\n  \nfoo\n\n", "foo", false, X},
        {"foo  ", "foo", false, X},
        {"foo\\ ", "foo ", false, X},
        {"foo\\ ", "foo", false, N},
        {"foo \\", "foo ", false, N},
        {"foo\t", "foo", false, N},
        {"!keep", "keep", false, I},
        {"\\!keep", "!keep", false, X},
        {"*.o\n!keep.o", "a.o", false, X},
        {"*.o\n!keep.o", "keep.o", false, I},
        {"!keep.o\n*.o", "keep.o", false, X},
        {"build/", "build", true, X},
        {"build/", "build", false, N},
        {"build/", "a/build", true, X},
        {"/top", "top", false, X},
        {"/top", "sub/top", false, N},
        {"doc/frotz", "doc/frotz", false, X},
        {"doc/frotz", "a/doc/frotz", false, N},
        {"doc/frotz/", "doc/frotz", true, X},
        {"frotz", "a/b/frotz", false, X},
        {"*.txt", "a/b/notes.txt", false, X},
        {"*.txt", "a/b.txt/c", false, N},
        {"**/foo", "a/b/foo", true, X},
        {"foo/**", "foo/x/y", false, X},
        {"foo/**", "foo", true, N},
        {"a/**/b", "a/b", false, X},
        {"a/**/b", "a/x/y/b", false, X},
        {"a/*/b", "a/x/y/b", false, N},
        {"a**/b", "ax/y/b", false, X},
        {"/", "x", false, N},
        {"!", "!", false, N},
        {"*.o\r\n", "a.o", false, X},
        {"\xEF\xBB\xBF" "foo", "foo", false, X},
        {"\xEF\xBB\xBF" "foo", "\xEF\xBB\xBF" "foo", false, N},
        {std::string("a\0b", 3), "a", false, X},
        {"*.TXT", "a.txt", false, N},
        {"*.TXT", "a.txt", false, X, true},
        {"Doc/Frotz", "doc/frotz", false, X, true},
    };
    for (auto &c : cases) {
        Str text = str_view(c.text);
        IgnoreRules rules = ignore_compile(&arena, &text, 1, c.fold);
        EXPECT_EQ(ignore_verdict(rules, str_from_cstr(c.path), c.folder), c.verdict)
            << "rules \"" << c.text << "\" on " << c.path << (c.folder ? "/" : "");
    }
}

TEST_F(IgnoreRulesTest, LaterTextsWinOverEarlierOnes) {
    Str texts[] = {S("*.log\n"), S("!keep.log\n"), S("")};
    IgnoreRules rules = ignore_compile(&arena, texts, 3, false);
    EXPECT_EQ(ignore_verdict(rules, S("a.log"), false), IGNORE_EXCLUDED);
    EXPECT_EQ(ignore_verdict(rules, S("keep.log"), false), IGNORE_INCLUDED);
}

// Levels: the tree's top (tree_top, with its .gitignore and .ignore), a
// folder below with its own files, and a nested tree below that.
TEST_F(IgnoreRulesTest, DeeperLevelsAndIgnoreFilesDecideFirst) {
    auto rules = [&](const char *text) {
        Str s = str_from_cstr(text);
        return ignore_compile(&arena, &s, 1, false);
    };
    // Paths tested are "top/sub/nested/...": the bases are the offsets
    // after each folder's "/".
    IgnoreLevel top = {nullptr, rules("*.tmp\n"), rules("*.log\n*.dat\nfrom-git\n"), 4, {}, true};
    IgnoreLevel sub = {&top, rules("!b.log\nown\n"), rules("!a.log\nb.log\n!from-git\n"), 8, {}, false};
    IgnoreLevel nested = {&sub, rules(""), rules(""), 15, {}, true};
    struct { const IgnoreLevel *level; const char *path; bool ignored; } cases[] = {
        {&top, "top/x.log", true},
        {&top, "top/x.txt", false},
        {&sub, "top/sub/x.log", true},     // the top's rule reaches down
        {&sub, "top/sub/a.log", false},    // the deeper file wins
        {&sub, "top/sub/b.log", false},    // the .ignore wins over the .gitignore beside it
        {&sub, "top/sub/from-git", false}, // a deeper negation brings it back
        {&sub, "top/sub/own", true},
        {&nested, "top/sub/nested/x.log", false}, // git rules end at a nested tree's top
        {&nested, "top/sub/nested/x.tmp", true},  // .ignore rules do not
        {&nested, "top/sub/nested/own", true},
    };
    for (auto &c : cases) EXPECT_EQ(ignore_path_ignored(c.level, str_from_cstr(c.path), false), c.ignored) << c.path;
}

// A search of "repo/src/sub" in the tree "repo": the top's rules see paths
// from the tree's top, the searched folder's path put before them.
TEST_F(IgnoreRulesTest, LevelsAboveTheSearchedFolder) {
    Str text = S("/src/sub/generated/\nsrc/*/*.gen\n/only-at-top\n");
    IgnoreLevel top = {nullptr, {}, ignore_compile(&arena, &text, 1, false), 4, S("src/sub/"), true};
    struct { const char *path; bool folder, ignored; } cases[] = {
        {"sub/generated", true, true},
        {"sub/x.gen", false, true},
        {"sub/deeper/x.gen", false, false},
        {"sub/only-at-top", false, false},
    };
    for (auto &c : cases) EXPECT_EQ(ignore_path_ignored(&top, str_from_cstr(c.path), c.folder), c.ignored) << c.path;
}

TEST_F(IgnoreRulesTest, FileFilterLists) {
    const FilterVerdict N = FILTER_NO_RULE, X = FILTER_EXCLUDED, I = FILTER_INCLUDED;
    struct { const char *text, *path; bool folder; FilterVerdict verdict; } cases[] = {
        {"*.cpp *.h", "a/b.cpp", false, I},
        {"*.cpp *.h", "a/b.h", false, I},
        {"*.cpp *.h", "a/b.txt", false, N},
        {"  *.cpp   ", "b.cpp", false, I},
        {"src/", "src", true, I},
        {"src/", "src", false, N},
        {"*.cpp !build/", "build", true, X},
        {"!build/ *.cpp", "build", true, X},
        {"*.cpp !*_test.cpp", "a_test.cpp", false, X},
        {"/top.txt", "sub/top.txt", false, N},
        {"code/*.cpp", "code/a.cpp", false, I},
        {"my\\ file", "my file", false, I},
        {"my\\ file", "my", false, N},
        {"", "a", false, N},
    };
    for (auto &c : cases) {
        IgnoreRules rules = ignore_compile_list(&arena, str_from_cstr(c.text), false);
        EXPECT_EQ(filter_verdict(rules, str_from_cstr(c.path), c.folder), c.verdict) << c.text << " on " << c.path;
    }
    EXPECT_FALSE(filter_has_plain(ignore_compile_list(&arena, S("!a !b/"), false)));
    EXPECT_TRUE(filter_has_plain(ignore_compile_list(&arena, S("!a b"), false)));
}

TEST(IgnoreBinary, NulInTheFirst8000Bytes) {
    struct { std::string contents; bool binary; } cases[] = {
        {"", false},
        {"plain text\n", false},
        {std::string("\0", 1), true},
        {std::string(7999, 'x') + std::string("\0", 1), true},
        {std::string(8000, 'x') + std::string("\0", 1), false},
        {"caf\xc3\xa9 \xff\xfe", false},
    };
    for (auto &c : cases) EXPECT_EQ(looks_binary(str_view(c.contents)), c.binary) << c.contents.size();
}
