// The memory the program's search keeps, with the real worker and stores
// and no window: the resident size after a search of 100,000 files with no
// match (files without rows keep no record), after one of a million rows
// (the rows' memory), and after the next request with no rows (the search
// arena gives back all but its reserve). The goal: the first and the last
// within a few MB of the start, plus the reserve. No tree is kept in memory
// (memory_cache_mb 0). Reads /proc/self/statm, so it measures on Linux only.
//   bench_search_memory [THREADS]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os.h"
#include "search/search.h"
#include "search/stores.h"

namespace fs = std::filesystem;

// Resident megabytes; -1 where the system does not say.
static long resident_mb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = -1;
    if (!(statm >> size >> resident)) return -1;
    return resident * 4096 / 1000000;
}

static bool finished() {
    results_begin_read();
    bool done = result_summary().state == SEARCH_FINISHED;
    results_end_read();
    return done;
}

static void search_and_wait(Str path, Str query, const SearchOptions &options) {
    search_request(path, query, options);
    while (!finished()) os_sleep_ms(1);
}

static u64 rows_shown() {
    results_begin_read();
    u64 rows = result_line_count();
    results_end_read();
    return rows;
}

int main(int argc, char **argv) {
    SearchOptions options;
    if (argc > 1) options.threads = (u32)atoi(argv[1]);
    fs::path root = fs::temp_directory_path() / ("vorrex-memory-" + std::to_string(os_get_ticks()));
    // 400 folders of 250 small files, and 100 files of 10,000 lines that
    // each hold "row".
    for (int folder = 0; folder < 400; folder++) {
        fs::create_directories(root / "many" / std::to_string(folder));
        for (int file = 0; file < 250; file++) {
            std::ofstream(root / "many" / std::to_string(folder) / ("f" + std::to_string(file))) << "some text\n";
        }
    }
    std::string lines;
    for (int line = 0; line < 10000; line++) lines += "a row of text " + std::string(100, '.') + "\n";
    fs::create_directories(root / "rows");
    for (int file = 0; file < 100; file++) std::ofstream(root / "rows" / ("f" + std::to_string(file))) << lines;

    std::string many = (root / "many").generic_string(), rows = (root / "rows").generic_string();
    Str many_path = {many.size(), (char *)many.data()}, rows_path = {rows.size(), (char *)rows.data()};
    os_start_thread(search_worker, 0);
    search_and_wait(rows_path, S("absent"), options); // the start: threads, buffers, a first walk
    long start = resident_mb();
    search_and_wait(many_path, S("absent"), options);
    long no_rows = resident_mb();
    search_and_wait(rows_path, S("row"), options);
    long with_rows = resident_mb();
    u64 row_count = rows_shown();
    search_and_wait(many_path, S("absent"), options);
    long after = resident_mb();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    printf("resident MB: after a first search %ld; after a search of 100,000 files without rows %ld; "
           "with %llu rows %ld; after the next search without rows %ld\n",
           start, no_rows, (unsigned long long)row_count, with_rows, after);
    return 0;
}
