// What the drawing benchmarks share: the font and lines of sample text.
#pragma once

#include <cstdio>
#include <string>

#include "render/font.h"

// Loads the font named by the first argument, or the one beside the program.
inline bool load_bench_font(int argc, char **argv) {
    std::string path = argv[0];
    size_t slash = path.find_last_of('/');
    path = argc > 1 ? argv[1] : (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "source_code_pro.otf";
    font = load_font(Str{path.size(), (char *)path.c_str()});
    if (!font_loaded(font)) fprintf(stderr, "cannot load the font %s\n", path.c_str());
    return font_loaded(font);
}

// Appends words like those of a source file until the line holds columns
// bytes; state carries the pseudo-random sequence from line to line.
inline void append_source_words(std::string *line, size_t columns, u32 *state) {
    static const char *words[] = {"static", "i32", "result_lines", "=", "draw_text(canvas,", "0xFF1A1A1A);", "//",
                                  "the", "if", "(size", ">", "0)", "{", "return", "count;", "}", "path/to/file.cpp:",
                                  "while"};
    while (line->size() < columns) {
        *state = *state * 1103515245u + 12345u;
        *line += words[(*state >> 16) % (sizeof(words) / sizeof(words[0]))];
        *line += ' ';
    }
    line->resize(columns);
}
