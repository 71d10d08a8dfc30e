#include "ui/status.h"

#include "search/memory_cache.h"

static void append(StrBuf *out, Str text) { strbuf_append(out, text.size, text.data); }

void append_count(StrBuf *out, u64 value) {
    char digits[32];
    u32 count = 0;
    do {
        if (count % 4 == 3) digits[count++] = ',';
        digits[count++] = (char)('0' + value % 10);
        value /= 10;
    } while (value);
    while (count) strbuf_append(out, 1, &digits[--count]);
}

// "1 file", "2 files".
static void append_counted(StrBuf *out, u64 value, Str one, Str many) {
    append_count(out, value);
    strbuf_append(out, 1, " ");
    append(out, value == 1 ? one : many);
}

static void append_matches(StrBuf *out, const SearchSummary &search) {
    if (search.matches == 0) {
        append(out, S("no matches"));
        return;
    }
    append_counted(out, search.matches, S("match"), S("matches"));
    append(out, S(" in "));
    append_counted(out, search.files_with_matches, S("file"), S("files"));
}

static const Str SEPARATOR = S(" \xC2\xB7 ");

// "skipped 2 binary, 1 too large": only the reasons that occurred.
static void append_skipped(StrBuf *out, const SearchSummary &search) {
    static const Str REASONS[SKIP_REASONS] = {S("binary"), S("ignored"), S("too large"), S("unreadable")};
    bool first = true;
    for (u32 i = 0; i < SKIP_REASONS; i++) {
        if (!search.skipped[i]) continue;
        append(out, first ? SEPARATOR : S(", "));
        if (first) append(out, S("skipped "));
        first = false;
        append_count(out, search.skipped[i]);
        strbuf_append(out, 1, " ");
        append(out, REASONS[i]);
    }
}

// Milliseconds below a second, else seconds with one decimal.
static void append_time(StrBuf *out, u64 microseconds) {
    u64 milliseconds = microseconds / 1000;
    if (milliseconds < 1000) {
        append_count(out, milliseconds);
        append(out, S(" ms"));
        return;
    }
    u64 tenths = milliseconds / 100;
    append_count(out, tenths / 10);
    char decimal[] = {'.', (char)('0' + tenths % 10)};
    strbuf_append(out, 2, decimal);
    append(out, S(" s"));
}

static void append_search(StrBuf *out, const SearchSummary &search) {
    bool finished = search.state == SEARCH_FINISHED;
    if (!finished) {
        append(out, S("searching\xE2\x80\xA6"));
        if (search.files_searched == 0) return;
        strbuf_append(out, 1, " ");
    }
    // Nothing found yet is no news while the search runs.
    if (finished || search.matches) {
        append_matches(out, search);
        append(out, SEPARATOR);
    }
    append_counted(out, search.files_searched, S("file searched"), S("files searched"));
    append_skipped(out, search);
    if (!finished) return;
    append(out, SEPARATOR);
    append_time(out, search.elapsed_us);
    if (!search.memory_kept) return;
    char words[32];
    append(out, SEPARATOR);
    append(out, cache_status_text(search.memory_kept, words));
}

void status_text(const StatusFacts &facts, StrBuf *out) {
    if (facts.paste_unreadable) {
        append(out, S("could not read the clipboard"));
    } else if (facts.failed_command.size) {
        append(out, S("could not start: "));
        append(out, facts.failed_command);
    } else if (facts.pattern_error.size) {
        append(out, S("invalid pattern: "));
        append(out, facts.pattern_error);
        append(out, S(" at offset "));
        append_count(out, facts.pattern_offset);
    } else if (facts.search.state == SEARCH_NO_FOLDER) {
        if (facts.completions || !facts.folder.size) return;
        append(out, S("folder not found: "));
        append(out, facts.folder);
    } else if (facts.search.state != SEARCH_NO_QUERY) {
        append_search(out, facts.search);
    }
}
