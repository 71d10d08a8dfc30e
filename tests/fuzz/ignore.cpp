// Ignore files and the file filter on any text and paths: the verdict is the
// last matching rule's (for the filter: any "!" match, else any plain one),
// and a pattern without special bytes matches exactly its own text.
#include <fuzzer/FuzzedDataProvider.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "../support/text.h"
#include "search/ignore.h"

static void check_path(const IgnoreRules &rules, const IgnoreRules &filter, Str path, bool is_folder) {
    IgnoreVerdict last = IGNORE_NO_RULE;
    for (u32 i = 0; i < rules.count; i++) {
        if (ignore_rule_matches(rules.rules[i], path, is_folder, rules.fold_case)) {
            last = rules.rules[i].flags & IGNORE_NEGATED ? IGNORE_INCLUDED : IGNORE_EXCLUDED;
        }
    }
    if (ignore_verdict(rules, path, is_folder) != last) abort();

    bool negated = false, plain = false;
    for (u32 i = 0; i < filter.count; i++) {
        if (!ignore_rule_matches(filter.rules[i], path, is_folder, filter.fold_case)) continue;
        (filter.rules[i].flags & IGNORE_NEGATED ? negated : plain) = true;
    }
    FilterVerdict expected = negated ? FILTER_EXCLUDED : plain ? FILTER_INCLUDED : FILTER_NO_RULE;
    if (filter_verdict(filter, path, is_folder) != expected) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Arena arena = arena_create(1 << 20);
    FuzzedDataProvider input(data, size);
    bool fold_case = input.ConsumeBool();
    std::string rules_text = input.ConsumeRandomLengthString(1000);
    std::string filter_text = input.ConsumeRandomLengthString(200);
    std::string paths = input.ConsumeRemainingBytesAsString();

    Str texts[] = {str_view(rules_text)};
    IgnoreRules rules = ignore_compile(&arena, texts, 1, fold_case);
    IgnoreRules filter = ignore_compile_list(&arena, str_view(filter_text), fold_case);
    filter_has_plain(filter);
    // One path per line, relative: no leading "/".
    for (size_t start = 0; start <= paths.size();) {
        size_t end = paths.find('\n', start);
        if (end == std::string::npos) end = paths.size();
        size_t first = start;
        while (first < end && paths[first] == '/') first++;
        Str path = {end - first, paths.data() + first};
        if (path.size) {
            check_path(rules, filter, path, false);
            check_path(rules, filter, path, true);
            // A pattern of plain bytes is the text it matches.
            bool literal = true;
            for (u64 i = 0; i < path.size; i++) literal &= !strchr("*?[\\", path.data[i]) && path.data[i];
            if (literal && !ignore_glob_match(path, path, fold_case)) abort();
        }
        start = end + 1;
    }
    arena_reset(&arena);
    return 0;
}
