// The line scan against the plain byte-by-byte scan: the same lines, rows and
// first matches for any contents and exact query; the other ways of
// matching (ignoring case, whole words, patterns) run over the same input.
#include <fuzzer/FuzzedDataProvider.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "../support/line_scans.h"

static void ignore_line(void *, u64, u64, u64, Str, u64, u64) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider input(data, size);
    u8 options = input.ConsumeIntegral<u8>();
    std::string query = input.ConsumeRandomLengthString(64);
    std::string contents = input.ConsumeRemainingBytesAsString();
    if (fast_scan(contents, query) != plain_scan(contents, query)) abort();

    static Arena arena = arena_create(1 << 16);
    MatchOptions match = {};
    match.ignore_case = options % 3;
    match.whole_word = options & 4;
    match.regex = options & 8;
    Matcher matcher;
    MatchError error;
    if (!query.empty() && matcher_compile(&arena, str_view(query), match, &matcher, &error)) {
        scan_lines(matcher, str_view(contents), ignore_line, nullptr);
        matcher_release(&matcher);
    }
    arena_reset(&arena);
    return 0;
}
