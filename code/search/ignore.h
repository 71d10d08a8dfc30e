// Which files a search reads: ignore rules in git's syntax (.gitignore,
// .ignore, git's exclude files), the file filter's pattern list, and the
// test for binary contents. Pure: texts in, verdicts out; reading the files
// is the walk's business.
#pragma once

#include "foundation/base.h"

enum : u8 {
    IGNORE_NEGATED = 1,      // "!pattern": a match brings the path back
    IGNORE_FOLDERS_ONLY = 2, // "pattern/": matches folders only
    IGNORE_BY_NAME = 4,      // no "/" inside: matches the last name at any depth
    IGNORE_ENDS_WITH = 8,    // "*literal": a suffix test is enough
};

// One pattern line, compiled: the glob without its "!", its leading "/" and
// its trailing "/", NUL-terminated.
struct IgnoreRule {
    const char *pattern;
    u32 size;
    u32 literal; // leading bytes without a special meaning ("*?[\")
    u8 flags;
};

// The rules of one folder's ignore files, in file order: the last rule that
// matches a path decides.
struct IgnoreRules {
    const IgnoreRule *rules;
    u32 count;
    bool fold_case; // letters match either case, as git's core.ignorecase
};

// The rules of the texts, in order, as one list (the later text's rules win
// over the earlier's). Lines: "#" starts a comment, blank lines match
// nothing, trailing spaces are dropped unless escaped, a CR before the LF
// and a UTF-8 byte order mark are dropped. Everything lives in the arena; a
// failed allocation gives fewer rules.
IgnoreRules ignore_compile(Arena *arena, const Str *texts, u32 count, bool fold_case);

// The file filter's text: patterns separated by spaces ("\ " is a space
// inside a pattern), each in the ignore files' syntax; no comments.
IgnoreRules ignore_compile_list(Arena *arena, Str text, bool fold_case);

enum IgnoreVerdict : u8 {
    IGNORE_NO_RULE,  // no rule matches
    IGNORE_EXCLUDED, // the last matching rule is a plain one
    IGNORE_INCLUDED, // the last matching rule is a "!" one
};

// path is relative to the rules' folder, "/" separators, no leading "/".
bool ignore_rule_matches(const IgnoreRule &rule, Str path, bool is_folder, bool fold_case);
IgnoreVerdict ignore_verdict(const IgnoreRules &rules, Str path, bool is_folder);

// The rules of one folder on the walk path, linked to those of the folders
// above. Only folders with rules of their own (and the tops of git trees)
// get a level; the others share their parent's.
struct IgnoreLevel {
    const IgnoreLevel *parent;
    IgnoreRules own; // the folder's .ignore
    IgnoreRules git; // its .gitignore; at a tree's top the global file and info/exclude before it
    u64 base;        // where, in the paths tested, the path relative to this folder starts
    Str above;       // a folder above the searched one: the path from it down to the
                     // searched folder and "/", put before the tested path from base on
    bool tree_top;   // the git rules of the levels above do not reach below this folder
};

// Whether path (a path below the deepest level's folder, the same text for
// every level) is ignored: levels from the deepest up, each level's .ignore
// before its .gitignore; the first that decides wins. Git rules stop at the
// first tree top; .ignore rules reach through it. Allocates nothing (a level
// above the searched folder whose joined path exceeds 4096 bytes is passed
// over).
bool ignore_path_ignored(const IgnoreLevel *level, Str path, bool is_folder);

// The file filter's verdict on a path relative to the searched folder.
enum FilterVerdict : u8 {
    FILTER_NO_RULE,  // neither kind matches
    FILTER_EXCLUDED, // a "!" pattern matches (whatever else does)
    FILTER_INCLUDED, // a plain pattern matches and no "!" one does
};
FilterVerdict filter_verdict(const IgnoreRules &rules, Str path, bool is_folder);
// Whether the list has a plain pattern: without one every file is included.
bool filter_has_plain(const IgnoreRules &rules);

// git's wildcard matching with "/" as separator: "*", "?" and "[...]" never
// match "/", "**" between separators matches any number of folders.
bool ignore_glob_match(Str pattern, Str text, bool fold_case);

// Contents are binary when their first 8000 bytes hold a NUL (git's rule).
static const u64 BINARY_TEST_BYTES = 8000;
bool looks_binary(Str contents);
