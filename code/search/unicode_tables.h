// Tables from the Unicode Character Database, written by
// scripts/unicode_tables.py into unicode_tables.cpp.
#pragma once

#include "foundation/base.h"

// Simple case folding (statuses C and S): from folds to `to`; sorted by from.
struct CaseFold {
    u32 from, to;
};
extern const CaseFold CASE_FOLDS[];
extern const u32 CASE_FOLDS_COUNT;

// Inclusive code point ranges, sorted and disjoint.
struct CodeRange {
    u32 first, last;
};
// Word characters: letters, marks, decimal digits, connector punctuation.
extern const CodeRange WORD_RANGES[];
extern const u32 WORD_RANGES_COUNT;
// Upper-case letters: those with a simple lower-case mapping.
extern const CodeRange UPPER_RANGES[];
extern const u32 UPPER_RANGES_COUNT;
