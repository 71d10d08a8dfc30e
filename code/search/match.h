// How a query matches the lines of a file: exactly, ignoring case, as whole
// words only, or as a regular expression (PCRE2), each line on its own.
// A compiled Matcher is read-only while lines are scanned, so any number of
// threads may scan with one Matcher at once.
#pragma once

#include "foundation/base.h"
#include "foundation/utf8.h"

enum IgnoreCase : u8 {
    IGNORE_CASE_NO,    // exact case
    IGNORE_CASE_YES,   // Unicode simple case folding
    IGNORE_CASE_SMART, // ignore case unless the query holds an upper-case letter
};

struct MatchOptions {
    u8 ignore_case = IGNORE_CASE_NO; // an IgnoreCase
    bool whole_word = false;         // neither neighbour of a match is a word character
    bool regex = false;              // the query is a PCRE2 pattern
};

// Unicode ------------------------------------------------------------------

u32 fold_case(u32 code_point); // simple case folding; itself when it has none
bool is_word_char(u32 code_point);
bool is_upper_case(u32 code_point);
// Whether the letters of a query (or, for a pattern, the letters it takes
// literally: not those of escapes such as \W or \p{Lu}, group names or
// option letters) include an upper-case one.
bool query_has_upper_case(Str query, bool is_pattern);

// Matching -----------------------------------------------------------------

// One character of a literal matched ignoring case: the UTF-8 forms it takes
// (the character, its folding and whatever else folds to that), or the one
// byte of a query that is not valid UTF-8 there.
static const u32 MAX_CHAR_FORMS = 4;
struct FoldedChar {
    u8 form_count;
    u8 sizes[MAX_CHAR_FORMS];
    u8 forms[MAX_CHAR_FORMS][4];
};

// The bytes one position of a candidate may hold.
struct ByteChoice {
    u8 values[MAX_CHAR_FORMS];
    u32 count;
};

// A literal and how candidates for it are found. The stretch is a run of
// the literal's characters whose bytes lie at fixed offsets from its start
// in every match (exactly: the whole literal); candidates are the places
// where the pair, its two rarest byte positions, holds one of their bytes.
// Ignoring case, the stretch is then compared form by form, and the
// characters before and after it from there.
struct Literal {
    Str bytes;
    bool folded;
    FoldedChar *chars; // folded: each character's forms
    u64 char_count;
    u64 stretch_first, stretch_end; // character indexes
    u64 stretch_min_bytes;          // the shortest the stretch can be
    u64 pair_offsets[2];            // byte offsets in the stretch
    ByteChoice pair[2];
    u64 min_prefix, max_prefix;     // bytes a match holds before the stretch
};

struct pcre2_real_code_8;

struct Matcher {
    bool whole_word;
    bool has_literal; // every match contains the literal
    Literal literal;
    pcre2_real_code_8 *regex;       // null when the query is matched as a literal
    bool regex_across_lines;        // may run over many lines at once (see match.cpp)
};

// Why a pattern was refused: PCRE2's message and the offset in the pattern
// where it stopped.
struct MatchError {
    char message[256];
    u64 offset;
};

// Compiles a non-empty query; memory for the literal comes from the arena.
// False, with the error filled, when a pattern is invalid.
bool matcher_compile(Arena *arena, Str query, const MatchOptions &options, Matcher *matcher,
                     MatchError *error);
// Frees what the matcher holds outside the arena.
void matcher_release(Matcher *matcher);

struct pcre2_real_match_data_8;

// What one thread needs while it finds matches (PCRE2's match data).
struct MatchScratch {
    pcre2_real_match_data_8 *data;
};
bool match_scratch_create(const Matcher &matcher, MatchScratch *scratch); // false: out of memory
void match_scratch_free(MatchScratch *scratch);

// The first match that starts at or after `from`, a line's start: for a
// literal the first occurrence (standing as a word when asked), for a
// pattern the first match of the first line that has one, each line
// matched on its own (no match spans a line feed).
bool matcher_find(const Matcher &matcher, const MatchScratch &scratch, Str contents, u64 from, u64 *start,
                  u64 *end);
