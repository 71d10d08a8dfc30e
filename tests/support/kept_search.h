// Searches run the way the program's worker runs them, with or without the
// tree kept in memory, their rows in the command line's form.
#pragma once

#include <string>

#include "search/search.h"
#include "search/worker.h"
#include "text.h"

// Every row of the finished search as vorrex-search prints it
// (PATH:ROW:COLUMN:TEXT), for texts without tabs; bytes_in_memory, when
// given, gets what the status line's "in memory" counts.
inline std::string worker_rows(const std::string &folder, const std::string &query, i64 memory_cache_mb, u32 threads,
                               u64 *bytes_in_memory = nullptr) {
    SearchOptions options;
    options.memory_cache_mb = memory_cache_mb;
    options.threads = threads;
    options.rows_as_printed = true;
    search_run_now(str_view(folder), str_view(query), options);
    std::string rows;
    results_begin_read();
    for (u64 i = 0; i < result_line_count(); i++) {
        const ResultLine *line = result_line(i);
        const ResultFile *file = result_file(line->file_index);
        if (line->is_file_header) continue;
        rows += text_of(file->folder) + "/" + text_of(file->name) + ":" + std::to_string(line->row) + ":" +
                std::to_string(line->column) + ":" + text_of(line->text) + "\n";
    }
    if (bytes_in_memory) *bytes_in_memory = result_summary().memory_kept;
    results_end_read();
    return rows;
}

// With the tree kept in memory, on several threads.
inline std::string kept_rows(const std::string &folder, const std::string &query, u64 *bytes_in_memory = nullptr) {
    return worker_rows(folder, query, 64, 4, bytes_in_memory);
}
