#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../support/text.h"
#include "search/match.h"
#include "search/scan.h"

// Unicode --------------------------------------------------------------------

TEST(Unicode, SimpleCaseFolding) {
    struct { u32 from, to; } cases[] = {
        {'A', 'a'}, {'a', 'a'}, {'7', '7'},
        {0x00C4, 0x00E4},           // Ä
        {0x03A3, 0x03C3}, {0x03C2, 0x03C3}, {0x03C3, 0x03C3}, // Σ ς σ
        {0x212A, 'k'}, {'K', 'k'},  // Kelvin sign, K
        {0x017F, 's'},              // long s
        {0x1E9E, 0x00DF},           // capital sharp s folds simply to ß, not to "ss"
        {0x00DF, 0x00DF},           // ß has only a full folding
        {0x0130, 0x0130},           // dotted capital I: Turkic folding is left out
        {0x03F4, 0x03B8},           // ϴ
        {0x10400, 0x10428},         // Deseret, outside the first plane
    };
    for (auto c : cases) EXPECT_EQ(fold_case(c.from), c.to) << std::hex << c.from;
}

TEST(Unicode, WordCharactersAreLettersMarksDecimalDigitsAndConnectors) {
    struct { u32 code_point; bool word; } cases[] = {
        {'a', true}, {'Z', true}, {'0', true}, {'_', true},
        {0x00E9, true},  // é
        {0x0301, true},  // combining acute accent (a mark)
        {0x0663, true},  // Arabic-Indic digit three
        {0x203F, true},  // undertie, a connector
        {0x6771, true},  // 東
        {'-', false}, {' ', false}, {'\t', false}, {'.', false},
        {0x00B2, false}, // superscript two is no decimal digit
        {0x20AC, false}, // €
        {0x3000, false}, // ideographic space
    };
    for (auto c : cases) EXPECT_EQ(is_word_char(c.code_point), c.word) << std::hex << c.code_point;
}

TEST(Unicode, UpperCaseLettersOfAQueryOrPattern) {
    struct { const char *query; bool pattern, upper; } cases[] = {
        {"abc", false, false}, {"aBc", false, true}, {"ärger", false, false}, {"Ärger", false, true},
        {"σοφια ς ſ", false, false}, // final sigma and long s are lower case
        {"ΣΟΦΙΑ", false, true}, {"123 _-", false, false},
        {"\\W\\S\\D\\B", true, false},       // escapes are no letters
        {"\\p{Lu}\\P{Greek}\\pL", true, false},
        {"\\x{41}\\N{U+42}\\k<Name>", true, false},
        {"(?<Name>a)(?P<Other>b)(?P=Other)", true, false}, // group names
        {"(?i)a(?-i:b)", true, false},       // option letters
        {"\\QA\\E", true, true},             // quoted text is literal
        {"[A-Z]", true, true},               // so are a class's letters
        {"\\\\A", true, true},               // an escaped backslash, then A
        {"\\W", false, true},                // a query is no pattern
    };
    for (auto c : cases) {
        EXPECT_EQ(query_has_upper_case(str_from_cstr(c.query), c.pattern), c.upper) << c.query;
    }
}

// Matching -------------------------------------------------------------------

struct Hit {
    u64 start, size, row;
    bool operator==(const Hit &o) const { return start == o.start && size == o.size && row == o.row; }
};

static std::ostream &operator<<(std::ostream &out, const Hit &h) {
    return out << "{" << h.start << " " << h.size << " row " << h.row << "}";
}

static void collect(void *context, u64 match, u64 match_size, u64, Str, u64, u64 row) {
    ((std::vector<Hit> *)context)->push_back(Hit{match, match_size, row});
}

static const MatchOptions EXACT = {};
static const MatchOptions FOLD = {IGNORE_CASE_YES};
static const MatchOptions SMART = {IGNORE_CASE_SMART};
static const MatchOptions WORD = {IGNORE_CASE_NO, true};
static const MatchOptions FOLD_WORD = {IGNORE_CASE_YES, true};
static const MatchOptions REGEX = {IGNORE_CASE_NO, false, true};
static const MatchOptions REGEX_FOLD = {IGNORE_CASE_YES, false, true};
static const MatchOptions REGEX_WORD = {IGNORE_CASE_NO, true, true};

// Compiles, scans and hands the matcher to `adjust` first if given.
// Arenas live as long as the process: the tests share one.
static Arena &test_arena() {
    static Arena arena = arena_create(1 << 16);
    return arena;
}

struct Scanner {
    Arena &arena = test_arena();
    std::vector<Hit> scan(const std::string &contents, const std::string &query, const MatchOptions &options,
                          void (*adjust)(Matcher *) = nullptr) {
        arena_reset(&arena);
        Matcher matcher;
        MatchError error;
        std::vector<Hit> hits;
        if (!matcher_compile(&arena, str_view(query), options, &matcher, &error)) {
            ADD_FAILURE() << query << ": " << error.message;
            return hits;
        }
        if (adjust) adjust(&matcher);
        scan_lines(matcher, str_view(contents), collect, &hits);
        matcher_release(&matcher);
        return hits;
    }
};

TEST(Match, LiteralsIgnoringCase) {
    struct { std::string contents, query; MatchOptions options; std::vector<Hit> hits; } cases[] = {
        {"ärger ÄRGER", "ÄRGER", FOLD, {{0, 6, 1}}},
        {"x ÄRGER", "ärger", FOLD, {{2, 6, 1}}},
        {"grüße GRÜSSE", "GRÜSSE", FOLD, {{8, 7, 1}}},  // simple folding: ß is not "ss"
        {"straẞe", "straße", FOLD, {{0, 8, 1}}},        // ẞ and ß differ in byte length
        {"σοφιας ΣΟΦΙΑΣ", "σοφιασ", FOLD, {{0, 12, 1}}}, // final sigma
        {"a\nΣΟΦΙΑΣ", "σοφιας", FOLD, {{2, 12, 2}}},
        {"x \xe2\x84\xaa", "k", FOLD, {{2, 3, 1}}},    // Kelvin sign, three bytes for one
        {"\xe2\x84\xaaK k", "kk", FOLD, {{0, 4, 1}}},
        {"\xc5\xbfS", "ss", FOLD, {{0, 3, 1}}},        // long s
        // A match found through the anchor is not always the leftmost one:
        // the Kelvin signs put the anchor (q) of the earlier match later.
        {"\xe2\x84\xaa\xe2\x84\xaaqkkq", "kkq", FOLD, {{0, 7, 1}}},
        {"caf\xe9 CAF\xc9 caf\xc3\xa9", "CAFÉ", FOLD, {{10, 5, 1}}}, // Latin-1 bytes match only themselves
        {"a\xe9Z", "\xe9z", FOLD, {{1, 2, 1}}},       // a query byte that is no UTF-8
        {"東京 とうきょう", "京", FOLD, {{3, 3, 1}}},   // no other forms: the exact scan
        {"Int int", "int", SMART, {{0, 3, 1}}},       // smart: no upper case, so folded
        {"int Int", "Int", SMART, {{4, 3, 1}}},       // smart: exact
        {"INT\nint\nInt", "iNt", FOLD, {{0, 3, 1}, {4, 3, 2}, {8, 3, 3}}},
    };
    Scanner scanner;
    for (auto &c : cases) EXPECT_EQ(scanner.scan(c.contents, c.query, c.options), c.hits) << c.query << " in " << c.contents;
}

TEST(Match, WholeWords) {
    struct { std::string contents, query; MatchOptions options; std::vector<Hit> hits; } cases[] = {
        {"print int", "int", WORD, {{6, 3, 1}}},
        {"int_ _int int9 (int)", "int", WORD, {{16, 3, 1}}}, // _ and digits are word characters
        {"intint int", "int", WORD, {{7, 3, 1}}},
        {"int", "int", WORD, {{0, 3, 1}}},                   // the contents' ends
        {"a\nint\r\nb", "int", WORD, {{2, 3, 2}}},           // line feed and CR separate
        {"caf\xc3\xa9 café", "caf", WORD, {}},               // é is a letter
        {"e\xcc\x81int int", "int", WORD, {{7, 3, 1}}},      // a combining mark is a word character
        {"\xe9int int\xe9 int", "int", WORD, {{10, 3, 1}}},  // a Latin-1 byte separates no words
        {"東京タワー 東京", "東京", WORD, {{16, 6, 1}}},
        {"a-x -x-", "-x", WORD, {{4, 2, 1}}},                // a query that starts with no word character
        {"Int INT", "int", FOLD_WORD, {{0, 3, 1}}},
        {"ss \xc5\xbfS", "SS", FOLD_WORD, {{0, 2, 1}}},
        {"xkkq \xe2\x84\xaakq", "kkq", FOLD_WORD, {{5, 5, 1}}},
    };
    Scanner scanner;
    for (auto &c : cases) EXPECT_EQ(scanner.scan(c.contents, c.query, c.options), c.hits) << c.query << " in " << c.contents;
}

TEST(Match, Patterns) {
    struct { std::string contents, pattern; MatchOptions options; std::vector<Hit> hits; } cases[] = {
        {"PyObject_SetAttr x", "Py[A-Z][a-z]+_Set\\w+", REGEX, {{0, 16, 1}}},
        {"on 2024-01-31\nno 2024-1-31\n", "\\d{4}-\\d{2}-\\d{2}", REGEX, {{3, 10, 1}}},
        {"a\nb\n", "^b", REGEX, {{2, 1, 2}}},             // ^ and $ at every line's ends
        {"ab\r\nb", "b$", REGEX, {{4, 1, 2}}},            // CR stays part of its line
        {"a\n b", "a\\s+b", REGEX, {}},                   // no match runs over a line feed
        {"a\n\nb", "^$", REGEX, {{2, 0, 2}}},             // an empty match
        {"xab aab", "a{2}b", REGEX, {{4, 3, 1}}},
        {"int Int", "INT", REGEX_FOLD, {{0, 3, 1}}},
        {"\xe2\x84\xaa", "k", REGEX_FOLD, {{0, 3, 1}}},
        {"ΣΟΦΙΑΣ", "σοφιας", REGEX_FOLD, {{0, 12, 1}}},
        {"caf\xe9 caf\xc3\xa9!", "caf.!", REGEX, {{5, 6, 1}}}, // Latin-1 bytes are searched, never matched by "."
        {"caf\xe9 x", "caf\xe9", REGEX, {{0, 4, 1}}},       // a pattern that is no UTF-8 matches bytes
        {"\xce\xb1\xce\xb2 ab", "\\p{Greek}+", REGEX, {{0, 4, 1}}},
        {"print int", "in.", REGEX_WORD, {{6, 3, 1}}},
        {"a1 22", "\\d+", REGEX_WORD, {{3, 2, 1}}},
        {"\xe9int int", "int", REGEX_WORD, {{5, 3, 1}}},    // as the literal search counts words
        {"foo|bar x", "x|bar", REGEX, {{4, 3, 1}}},
        {"a.b axb", "a\\.b", REGEX, {{0, 3, 1}}},
        {"abc", "(?i)B", REGEX, {{1, 1, 1}}},
        {"ab abc", "ab\\Kc", REGEX, {{5, 1, 1}}},
    };
    Scanner scanner;
    for (auto &c : cases) EXPECT_EQ(scanner.scan(c.contents, c.pattern, c.options), c.hits) << c.pattern << " in " << c.contents;
}

TEST(Match, AnInvalidPatternIsRefusedWithPcre2sMessageAndOffset) {
    struct { const char *pattern; const char *message; u64 offset; } cases[] = {
        {"a(b", "missing closing parenthesis", 3},
        {"[a-", "missing terminating ] for character class", 3},
        {"x{2,1}", "numbers out of order in {} quantifier", 5},
        {"a)(b", "unmatched closing parenthesis", 1}, // not hidden by the whole-word wrapping
    };
    Arena &arena = test_arena();
    arena_reset(&arena);
    for (auto c : cases) {
        for (bool whole_word : {false, true}) {
            Matcher matcher;
            MatchError error = {};
            MatchOptions options = {IGNORE_CASE_NO, whole_word, true};
            EXPECT_FALSE(matcher_compile(&arena, str_from_cstr(c.pattern), options, &matcher, &error)) << c.pattern;
            EXPECT_STREQ(error.message, c.message) << c.pattern;
            EXPECT_EQ(error.offset, c.offset) << c.pattern;
        }
    }
}

// Oracles -----------------------------------------------------------------------

// The characters of a text: code points, or 0x110000 + the byte where the
// text is no UTF-8.
static std::vector<u32> characters(const std::string &text, std::vector<u64> *offsets) {
    std::vector<u32> out;
    for (u64 at = 0; at < text.size();) {
        u32 code_point;
        u32 length = utf8_decode(text.data() + at, text.size() - at, &code_point);
        if (!length) code_point = 0x110000 + (u8)text[at], length = 1;
        out.push_back(code_point);
        if (offsets) offsets->push_back(at);
        at += length;
    }
    if (offsets) offsets->push_back(text.size());
    return out;
}

// Line by line, character by character: the first place where the folded
// characters of the query follow, standing as a word if asked.
static std::vector<Hit> plain_folded_scan(const std::string &contents, const std::string &query, bool whole_word) {
    std::vector<Hit> hits;
    std::vector<u32> q = characters(query, nullptr);
    auto fold = [](u32 c) { return c < 0x110000 ? fold_case(c) : c; };
    auto separates = [](u32 c) { return c < 0x110000 && !is_word_char(c); };
    u64 row = 1, line_start = 0;
    while (line_start <= contents.size()) {
        u64 line_end = contents.find('\n', line_start);
        if (line_end == std::string::npos) line_end = contents.size();
        std::vector<u64> offsets;
        std::vector<u32> line = characters(contents.substr(line_start, line_end - line_start), &offsets);
        for (u64 i = 0; i + q.size() <= line.size(); i++) {
            u64 k = 0;
            while (k < q.size() && fold(line[i + k]) == fold(q[k])) k++;
            if (k < q.size()) continue;
            if (whole_word && ((i > 0 && !separates(line[i - 1])) ||
                               (i + k < line.size() && !separates(line[i + k])))) {
                continue;
            }
            hits.push_back(Hit{line_start + offsets[i], offsets[i + k] - offsets[i], row});
            break;
        }
        if (line_end == contents.size()) break;
        line_start = line_end + 1;
        row++;
    }
    return hits;
}

static std::string random_text(std::mt19937 &random, const std::vector<std::string> &alphabet, u64 length) {
    std::string text;
    for (u64 i = 0; i < length; i++) text += alphabet[random() % alphabet.size()];
    return text;
}

// Forms of different byte length, three-form letters, Latin-1 bytes, word
// and non-word characters.
static const std::vector<std::string> FOLD_ALPHABET = {
    "k", "K", "\xe2\x84\xaa", "s", "S", "\xc5\xbf", "\xcf\x83", "\xcf\x82", "\xce\xa3", "\xc3\xa9", "\xc3\x89",
    "\xe9", "x", " ", "-", "_", "\n", "\r", "\xe1\xba\x9e", "\xc3\x9f", "1"};

TEST(Match, FoldedLiteralsAgreeWithACharacterByCharacterScan) {
    std::mt19937 random(2024);
    Scanner scanner;
    for (int round = 0; round < 3000; round++) {
        std::string contents = random_text(random, FOLD_ALPHABET, random() % 120);
        std::string query = random_text(random, FOLD_ALPHABET, 1 + random() % 4);
        if (query.find('\n') != std::string::npos) continue;
        bool whole_word = round % 2;
        MatchOptions options = {IGNORE_CASE_YES, whole_word};
        ASSERT_EQ(scanner.scan(contents, query, options), plain_folded_scan(contents, query, whole_word))
            << "round " << round << " query " << query;
    }
}

// Candidate lines from the required literal, and a pattern run over many lines
// at once, must find what matching each line on its own finds.
static void match_each_line_alone(Matcher *matcher) {
    matcher->has_literal = false;
    matcher->regex_across_lines = false;
}

TEST(Match, PatternShortcutsAgreeWithMatchingEachLineAlone) {
    const char *patterns[] = {
        "ab+c", "a[bc]*d", "x?abc", "(ab|cd)e", "ab.d", "\\bab", "b\\s+a", "[^a]b", "a\\Wb", "^b", "c$",
        "ab{2}", "ab{2,}c", "a\\.b", "(?s)a.b", "(?m)^c", "a\\Rb", "\\d{2}-\\d", "a|b", "[ab]{3}", "a\\sb$",
        "(?<=a)b", "b(?=\\n)", "b(?!\\s)", "\\Ab", "b\\z", "(?-m)^a", "ab\\Kc",
    };
    const std::vector<std::string> alphabet = {"a", "b", "c", "d", "e", " ", "\n", "\r\n", ".", "-", "1", "2",
                                               "\xe9", "\xc3\xa9", "x", "B", "A"};
    std::mt19937 random(7);
    Scanner scanner;
    for (const char *pattern : patterns) {
        for (int round = 0; round < 200; round++) {
            std::string contents = random_text(random, alphabet, random() % 200);
            MatchOptions options = {round % 3 == 0 ? IGNORE_CASE_YES : IGNORE_CASE_NO, round % 4 == 1, true};
            ASSERT_EQ(scanner.scan(contents, pattern, options),
                      scanner.scan(contents, pattern, options, match_each_line_alone))
                << pattern << " round " << round;
        }
    }
}
