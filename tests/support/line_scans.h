// The line scan two ways, for the tests and the fuzz target that compare
// them: the program's scan of a file's contents for an exact query, and a
// plain byte-by-byte scan that it must agree with.
#pragma once

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "search/scan.h"
#include "text.h"

struct Found {
    u64 match, line_start;
    std::string line; // the line's first bytes, as a row takes them
    u64 row;
    bool operator==(const Found &o) const {
        return match == o.match && line_start == o.line_start && line == o.line && row == o.row;
    }
};

inline std::ostream &operator<<(std::ostream &out, const Found &f) {
    return out << "{" << f.match << " " << f.line_start << " [" << f.line << "] row " << f.row << "}";
}

// Rows as printed: the window is the line's first bytes.
inline void collect(void *context, u64 match, u64 match_size, u64 line_start, Str window, u64, u64 row) {
    (void)match_size;
    window.size = std::min<u64>(window.size, ROW_TEXT_LIMIT);
    ((std::vector<Found> *)context)->push_back(Found{match, line_start, text_of(window), row});
}

// The exact literal scan, as a search with default options runs it.
inline std::vector<Found> fast_scan(const std::string &contents, const std::string &query) {
    static Arena arena = arena_create(1 << 16); // arenas are never freed
    std::vector<Found> found;
    Matcher matcher;
    MatchError error;
    if (!query.empty() && matcher_compile(&arena, str_view(query), MatchOptions{}, &matcher, &error)) {
        scan_lines(matcher, str_view(contents), collect, &found);
    }
    arena_reset(&arena);
    return found;
}

// The byte-by-byte scan that the fast one must agree with.
inline std::vector<Found> plain_scan(const std::string &c, const std::string &q) {
    std::vector<Found> found;
    if (q.empty() || c.size() < q.size()) return found;
    u64 row = 1, start = 0;
    for (u64 p = 0; p + q.size() <= c.size();) {
        if (c[p] == q[0] && c.compare(p, q.size(), q) == 0) {
            u64 end = c.find('\n', p);
            if (end == std::string::npos) end = c.size();
            found.push_back(Found{p, start, c.substr(start, std::min<u64>(end - start, ROW_TEXT_LIMIT)), row});
            if (end == c.size()) break;
            p = start = end + 1;
            row++;
        } else {
            if (c[p] == '\n') {
                row++;
                start = p + 1;
            }
            p++;
        }
    }
    return found;
}
