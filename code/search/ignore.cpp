#include "search/ignore.h"

#include <cstring>

// Compiling ---------------------------------------------------------------------

static bool is_glob_special(char c) { return c == '*' || c == '?' || c == '[' || c == '\\'; }

struct RuleList {
    IgnoreRule *rules;
    u32 count, capacity;
};

// One pattern, its line already cut to size: "!", a trailing "/" (one), a
// leading "/" (one) and whether a "/" is left inside decide the flags.
static void add_rule(Arena *arena, RuleList *list, Str text) {
    const char *nul = (const char *)memchr(text.data, 0, text.size);
    if (nul) text.size = (u64)(nul - text.data); // a line's pattern ends at a NUL, as in C strings
    u8 flags = 0;
    if (text.size && text.data[0] == '!') {
        flags |= IGNORE_NEGATED;
        text = Str{text.size - 1, text.data + 1};
    }
    if (text.size && text.data[text.size - 1] == '/') {
        flags |= IGNORE_FOLDERS_ONLY;
        text.size--;
    }
    if (!memchr(text.data, '/', text.size)) {
        flags |= IGNORE_BY_NAME;
    } else if (text.data[0] == '/') {
        text = Str{text.size - 1, text.data + 1};
    }
    if (text.size == 0 || list->count == list->capacity || text.size > 0xFFFFFFFFull) return;
    u32 literal = 0;
    while (literal < text.size && !is_glob_special(text.data[literal])) literal++;
    if (text.data[0] == '*') {
        u32 special = 1;
        while (special < text.size && !is_glob_special(text.data[special])) special++;
        if (special == text.size) flags |= IGNORE_ENDS_WITH;
    }
    Str copy = str_copy(arena, text);
    if (!copy.data) return;
    list->rules[list->count++] = IgnoreRule{copy.data, (u32)text.size, literal, flags};
}

// git drops trailing spaces unless the last one is escaped; a line ending in
// a lone backslash keeps its spaces (and matches nothing).
static Str trim_trailing_spaces(Str line) {
    u64 keep = line.size;
    bool in_spaces = false;
    for (u64 i = 0; i < line.size; i++) {
        char c = line.data[i];
        if (c == ' ') {
            if (!in_spaces) keep = i;
            in_spaces = true;
            continue;
        }
        if (c == '\\' && ++i == line.size) return line;
        in_spaces = false;
    }
    return Str{in_spaces ? keep : line.size, line.data};
}

static RuleList make_list(Arena *arena, u64 capacity) {
    if (capacity > 0xFFFFFFFFull) capacity = 0xFFFFFFFFull;
    RuleList list = {};
    list.rules = (IgnoreRule *)arena_alloc_aligned(arena, capacity * sizeof(IgnoreRule), alignof(IgnoreRule));
    if (list.rules) list.capacity = (u32)capacity;
    return list;
}

static Str skip_byte_order_mark(Str text) {
    if (text.size >= 3 && memcmp(text.data, "\xEF\xBB\xBF", 3) == 0) return Str{text.size - 3, text.data + 3};
    return text;
}

IgnoreRules ignore_compile(Arena *arena, const Str *texts, u32 count, bool fold_case) {
    u64 lines = 0;
    for (u32 t = 0; t < count; t++) {
        for (u64 i = 0; i < texts[t].size; i++) lines += texts[t].data[i] == '\n';
        lines++;
    }
    RuleList list = make_list(arena, lines);
    for (u32 t = 0; t < count; t++) {
        Str text = skip_byte_order_mark(texts[t]);
        u64 start = 0;
        while (start < text.size) {
            const char *feed = (const char *)memchr(text.data + start, '\n', text.size - start);
            u64 end = feed ? (u64)(feed - text.data) : text.size;
            Str line = {end - start, text.data + start};
            if (line.size && line.data[line.size - 1] == '\r') line.size--;
            if (line.size && line.data[0] != '#') add_rule(arena, &list, trim_trailing_spaces(line));
            start = end + 1;
        }
    }
    return IgnoreRules{list.rules, list.count, fold_case};
}

IgnoreRules ignore_compile_list(Arena *arena, Str text, bool fold_case) {
    RuleList list = make_list(arena, text.size / 2 + 1);
    u64 i = 0;
    while (i < text.size) {
        while (i < text.size && text.data[i] == ' ') i++;
        u64 start = i;
        while (i < text.size && text.data[i] != ' ') i += text.data[i] == '\\' && i + 1 < text.size ? 2 : 1;
        if (i > start) add_rule(arena, &list, Str{i - start, text.data + start});
    }
    return IgnoreRules{list.rules, list.count, fold_case};
}

// Wildcards -----------------------------------------------------------------------

static u8 fold(u8 c) { return c >= 'A' && c <= 'Z' ? (u8)(c + ('a' - 'A')) : c; }

// The named classes of "[[:name:]]", ASCII only.
static bool in_named_class(const char *name, u64 size, u8 c, bool fold_case, bool *known) {
    auto is = [&](const char *candidate) { return strlen(candidate) == size && memcmp(name, candidate, size) == 0; };
    bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z', digit = c >= '0' && c <= '9';
    bool print = c >= 0x20 && c < 0x7F;
    *known = true;
    if (is("alnum")) return upper || lower || digit;
    if (is("alpha")) return upper || lower;
    if (is("blank")) return c == ' ' || c == '\t';
    if (is("cntrl")) return c < 0x20 || c == 0x7F;
    if (is("digit")) return digit;
    if (is("graph")) return print && c != ' ';
    if (is("lower")) return lower;
    if (is("print")) return print;
    if (is("punct")) return print && c != ' ' && !upper && !lower && !digit;
    if (is("space")) return c == ' ' || (c >= '\t' && c <= '\r');
    if (is("upper")) return upper || (fold_case && lower);
    if (is("xdigit")) return digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    *known = false;
    return false;
}

enum GlobResult { GLOB_MATCH, GLOB_NO_MATCH, GLOB_ABORT_ALL, GLOB_ABORT_TO_STARSTAR };

struct Glob {
    const char *start, *end; // the pattern
    const char *text_end;
    bool fold_case;
};

// The byte at p, 0 past the end, as the C strings git works on.
static u8 byte_at(const char *p, const char *end) { return p < end ? (u8)*p : 0; }

// A "[...]" at p (on the "["), tested against c (already folded when
// folding); p ends on the closing "]". GLOB_MATCH or GLOB_NO_MATCH, or
// GLOB_ABORT_ALL for a class that never closes.
static GlobResult match_class(const Glob &g, const char **at, u8 c) {
    const char *p = *at;
    u8 pc = byte_at(++p, g.end);
    bool negated = pc == '!' || pc == '^';
    if (negated) pc = byte_at(++p, g.end);
    u8 previous = 0;
    bool matched = false;
    do {
        if (!pc) return GLOB_ABORT_ALL;
        if (pc == '\\') {
            pc = byte_at(++p, g.end);
            if (!pc) return GLOB_ABORT_ALL;
            if (c == (g.fold_case ? fold(pc) : pc)) matched = true;
        } else if (pc == '-' && previous && byte_at(p + 1, g.end) && byte_at(p + 1, g.end) != ']') {
            pc = byte_at(++p, g.end);
            if (pc == '\\') {
                pc = byte_at(++p, g.end);
                if (!pc) return GLOB_ABORT_ALL;
            }
            if (c >= previous && c <= pc) matched = true;
            if (g.fold_case && c >= 'a' && c <= 'z' && c - ('a' - 'A') >= previous && c - ('a' - 'A') <= pc) matched = true;
            pc = 0; // a range is not the start of another
        } else if (pc == '[' && byte_at(p + 1, g.end) == ':') {
            const char *name = p + 2, *close = name;
            while (byte_at(close, g.end) && byte_at(close, g.end) != ']') close++;
            if (!byte_at(close, g.end)) return GLOB_ABORT_ALL;
            if (close - name < 1 || close[-1] != ':') {
                // No ":]": the "[" is an ordinary member.
                if (c == '[') matched = true;
            } else {
                bool known;
                if (in_named_class(name, (u64)(close - name - 1), c, g.fold_case, &known)) matched = true;
                if (!known) return GLOB_ABORT_ALL;
                p = close;
                pc = 0;
            }
        } else if (c == (g.fold_case ? fold(pc) : pc)) {
            matched = true;
        }
        previous = pc;
        pc = byte_at(++p, g.end);
    } while (pc != ']');
    *at = p;
    return matched != negated && c != '/' ? GLOB_MATCH : GLOB_NO_MATCH;
}

// git's wildmatch with WM_PATHNAME. The abort results prune the search: a
// "*" that cannot reach a match stops the stars before it from trying
// further.
static GlobResult glob(const Glob &g, const char *p, const char *t) {
    for (; p < g.end; p++, t++) {
        u8 pc = (u8)*p;
        u8 c = byte_at(t, g.text_end);
        if (c == 0 && pc != '*') return GLOB_ABORT_ALL;
        if (g.fold_case) c = fold(c);
        switch (pc) {
        case '\\':
            pc = byte_at(++p, g.end);
            if ((g.fold_case ? fold(pc) : pc) != c) return GLOB_NO_MATCH;
            continue;
        case '?':
            if (c == '/') return GLOB_NO_MATCH;
            continue;
        case '[': {
            GlobResult result = match_class(g, &p, c);
            if (result != GLOB_MATCH) return result;
            continue;
        }
        case '*': {
            bool match_slash = false;
            if (byte_at(++p, g.end) == '*') {
                const char *before = p - 2;
                while (byte_at(++p, g.end) == '*') {
                }
                u8 next = byte_at(p, g.end);
                if ((before < g.start || *before == '/') &&
                    (next == 0 || next == '/' || (next == '\\' && byte_at(p + 1, g.end) == '/'))) {
                    // "**/" may match no folder at all.
                    if (next == '/' && glob(g, p + 1, t) == GLOB_MATCH) return GLOB_MATCH;
                    match_slash = true;
                }
            }
            u64 rest = (u64)(g.text_end - t);
            if (p == g.end) {
                if (!match_slash && memchr(t, '/', rest)) return GLOB_ABORT_TO_STARSTAR;
                return GLOB_MATCH;
            }
            if (!match_slash && *p == '/') {
                // One "*" then "/": the rest of this name, then on after its "/".
                const char *slash = (const char *)memchr(t, '/', rest);
                if (!slash) return GLOB_ABORT_ALL;
                t = slash;
                break;
            }
            for (;;) {
                if (c == 0) break;
                if (!is_glob_special(*p)) {
                    // The byte after the star must come next: skip to it.
                    u8 want = g.fold_case ? fold((u8)*p) : (u8)*p;
                    for (;;) {
                        c = byte_at(t, g.text_end);
                        if (c == 0 || (!match_slash && c == '/')) break;
                        if (g.fold_case) c = fold(c);
                        if (c == want) break;
                        t++;
                    }
                    // Not before the end: no star can help. Not before this
                    // name's end: only a "**" further out can.
                    if (c != want) return c == 0 ? GLOB_ABORT_ALL : GLOB_ABORT_TO_STARSTAR;
                }
                GlobResult result = glob(g, p, t);
                if (result != GLOB_NO_MATCH) {
                    if (!match_slash || result != GLOB_ABORT_TO_STARSTAR) return result;
                } else if (!match_slash && c == '/') {
                    return GLOB_ABORT_TO_STARSTAR;
                }
                c = byte_at(++t, g.text_end);
            }
            return GLOB_ABORT_ALL;
        }
        default:
            if ((g.fold_case ? fold(pc) : pc) != c) return GLOB_NO_MATCH;
            continue;
        }
    }
    return t >= g.text_end ? GLOB_MATCH : GLOB_NO_MATCH;
}

static bool glob_matches(const char *pattern, u64 pattern_size, const char *text, u64 text_size, bool fold_case) {
    Glob g = {pattern, pattern + pattern_size, text + text_size, fold_case};
    return glob(g, pattern, text) == GLOB_MATCH;
}

bool ignore_glob_match(Str pattern, Str text, bool fold_case) {
    return glob_matches(pattern.data, pattern.size, text.data, text.size, fold_case);
}

// Matching --------------------------------------------------------------------------

static bool same_bytes(const char *a, const char *b, u64 size, bool fold_case) {
    if (!fold_case) return memcmp(a, b, size) == 0;
    for (u64 i = 0; i < size; i++) {
        if (fold((u8)a[i]) != fold((u8)b[i])) return false;
    }
    return true;
}

static Str last_name(Str path) {
    u64 start = str_offset_after_last(path, '/');
    return Str{path.size - start, path.data + start};
}

// name: the last name of path.
static bool rule_matches(const IgnoreRule &rule, Str path, Str name, bool is_folder, bool fold_case) {
    if ((rule.flags & IGNORE_FOLDERS_ONLY) && !is_folder) return false;
    if (rule.flags & IGNORE_BY_NAME) {
        if (rule.literal == rule.size) return name.size == rule.size && same_bytes(rule.pattern, name.data, name.size, fold_case);
        if (rule.flags & IGNORE_ENDS_WITH) {
            u64 tail = rule.size - 1;
            return tail <= name.size && same_bytes(rule.pattern + 1, name.data + name.size - tail, tail, fold_case);
        }
        return glob_matches(rule.pattern, rule.size, name.data, name.size, fold_case);
    }
    // Anchored: the whole path. The literal start is compared first and the
    // glob starts after it, as in git (so "a**/b" acts as "a" then "**/b").
    if (rule.literal > path.size || !same_bytes(rule.pattern, path.data, rule.literal, fold_case)) return false;
    if (rule.literal == rule.size) return path.size == rule.literal;
    return glob_matches(rule.pattern + rule.literal, rule.size - rule.literal, path.data + rule.literal,
                        path.size - rule.literal, fold_case);
}

bool ignore_rule_matches(const IgnoreRule &rule, Str path, bool is_folder, bool fold_case) {
    return rule_matches(rule, path, last_name(path), is_folder, fold_case);
}

static IgnoreVerdict verdict(const IgnoreRules &rules, Str path, Str name, bool is_folder) {
    for (u32 i = rules.count; i-- > 0;) {
        const IgnoreRule &rule = rules.rules[i];
        if (rule_matches(rule, path, name, is_folder, rules.fold_case)) {
            return rule.flags & IGNORE_NEGATED ? IGNORE_INCLUDED : IGNORE_EXCLUDED;
        }
    }
    return IGNORE_NO_RULE;
}

IgnoreVerdict ignore_verdict(const IgnoreRules &rules, Str path, bool is_folder) {
    return verdict(rules, path, last_name(path), is_folder);
}

static const u64 JOINED_PATH_LIMIT = 4096;

bool ignore_path_ignored(const IgnoreLevel *level, Str path, bool is_folder) {
    Str name = last_name(path);
    bool git_applies = true;
    char joined[JOINED_PATH_LIMIT];
    for (; level; level = level->parent) {
        if (level->base > path.size) continue;
        Str relative = {path.size - level->base, path.data + level->base};
        if (level->above.size) {
            if (level->above.size + relative.size > sizeof(joined)) continue;
            memcpy(joined, level->above.data, level->above.size);
            memcpy(joined + level->above.size, relative.data, relative.size);
            relative = Str{level->above.size + relative.size, joined};
        }
        IgnoreVerdict found = verdict(level->own, relative, name, is_folder);
        if (found == IGNORE_NO_RULE && git_applies) found = verdict(level->git, relative, name, is_folder);
        if (found != IGNORE_NO_RULE) return found == IGNORE_EXCLUDED;
        if (level->tree_top) git_applies = false;
    }
    return false;
}

FilterVerdict filter_verdict(const IgnoreRules &rules, Str path, bool is_folder) {
    Str name = last_name(path);
    FilterVerdict found = FILTER_NO_RULE;
    for (u32 i = 0; i < rules.count; i++) {
        const IgnoreRule &rule = rules.rules[i];
        if (!rule_matches(rule, path, name, is_folder, rules.fold_case)) continue;
        if (rule.flags & IGNORE_NEGATED) return FILTER_EXCLUDED;
        found = FILTER_INCLUDED;
    }
    return found;
}

bool filter_has_plain(const IgnoreRules &rules) {
    for (u32 i = 0; i < rules.count; i++) {
        if (!(rules.rules[i].flags & IGNORE_NEGATED)) return true;
    }
    return false;
}

// Binary contents -------------------------------------------------------------------

bool looks_binary(Str contents) {
    u64 head = contents.size < BINARY_TEST_BYTES ? contents.size : BINARY_TEST_BYTES;
    return memchr(contents.data, 0, head) != nullptr;
}
