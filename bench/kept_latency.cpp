// Repeated searches of one tree with the real worker and stores and no
// window: the time from a request to the end of its job (seen to within a
// millisecond) with the tree kept in memory and without it, each run
// followed by rg with all threads on the same tree and query (no ignore
// files, binary files searched, links followed), so that a change of the
// machine's load falls on both alike.
// Prints the medians and the ratios to rg of each pair of runs (median and
// spread); the kept tree's goal is at most 0.4 of rg.
//   bench_kept_latency FOLDER [RUNS] [QUERY...]
// Run it on the copies bench/search_vs_rg.sh makes (of /usr/include,
// /usr/share and a tree of a few GB); default queries: a rare and a common.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os.h"
#include "search/search.h"
#include "search/stores.h"

using Clock = std::chrono::steady_clock;

static double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

static u8 job_state() {
    results_begin_read();
    u8 state = result_summary().state;
    results_end_read();
    return state;
}

struct Timed {
    double ms;
    u64 rows, kept_bytes;
};

static Timed timed_search(Str path, Str query, const SearchOptions &options) {
    u64 taken = search_requests_taken();
    Clock::time_point start = Clock::now();
    search_request(path, query, options);
    // Polled asleep, as the window waits: a thread spinning here would take
    // a core from the scanning threads.
    while (search_requests_taken() == taken || job_state() != SEARCH_FINISHED) os_sleep_ms(1);
    Timed timed = {ms_since(start)};
    results_begin_read();
    timed.rows = result_line_count();
    timed.kept_bytes = result_summary().memory_kept;
    results_end_read();
    while (search_running.load()) os_sleep_ms(1);
    return timed;
}

static double rg_ms(const char *folder, const char *query) {
    std::string command = std::string("rg --no-config -F -a --no-ignore --hidden -L -n --column '") + query + "' '" +
                          folder + "' >/dev/null 2>&1";
    Clock::time_point start = Clock::now();
    int status = std::system(command.c_str());
    (void)status;
    return ms_since(start);
}

static double quantile(std::vector<double> values, double at) {
    std::sort(values.begin(), values.end());
    return values[(size_t)(at * (double)(values.size() - 1) + 0.5)];
}

struct Series {
    std::vector<double> ms, ratios;
    Timed last;
};

// Runs searches alternating with rg. Each follows a search of another
// query, so that none narrows the one before.
static Series alternate(const char *folder, const char *query, const SearchOptions &options, int runs) {
    Str path = str_from_cstr(folder);
    Series series;
    for (int i = 0; i < runs; i++) {
        timed_search(path, S("another query"), options);
        series.last = timed_search(path, str_from_cstr(query), options);
        double rg = rg_ms(folder, query);
        series.ms.push_back(series.last.ms);
        series.ratios.push_back(series.last.ms / rg);
    }
    return series;
}

static void print(const char *what, const Series &series) {
    printf("  %s: median %.1f ms; ratio to rg: median %.2f (quartiles %.2f..%.2f, range %.2f..%.2f)\n", what,
           quantile(series.ms, 0.5), quantile(series.ratios, 0.5), quantile(series.ratios, 0.25),
           quantile(series.ratios, 0.75), quantile(series.ratios, 0), quantile(series.ratios, 1));
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: bench_kept_latency FOLDER [RUNS] [QUERY...]\n");
        return 2;
    }
    const char *folder = argv[1];
    int runs = argc > 2 ? atoi(argv[2]) : 15;
    std::vector<const char *> queries;
    for (int i = 3; i < argc; i++) queries.push_back(argv[i]);
    if (queries.empty()) queries = {"PyUnicode_FromStringAndSize", "return"};

    // As rg searches: every file, binary ones too.
    SearchOptions disk;
    disk.use_ignore_files = false;
    disk.skip_binary_files = false;
    SearchOptions kept = disk;
    kept.memory_cache_mb = -1;
    os_start_thread(search_worker, 0);
    for (const char *query : queries) {
        // The first search walks the disk, then lists the tree and reads its
        // files into memory (the pauses, as between keystrokes, let that
        // end). A search without the cache releases the kept trees, so each
        // query starts so again.
        for (int i = 0; i < 10 && timed_search(str_from_cstr(folder), S("warm"), kept).kept_bytes == 0; i++) {
            os_sleep_ms(5000);
        }
        Series with = alternate(folder, query, kept, runs);
        Series without = alternate(folder, query, disk, runs);
        printf("%s, \"%s\": %llu rows, %.1f MB in memory, %d runs each\n", folder, query,
               (unsigned long long)with.last.rows, with.last.kept_bytes / 1e6, runs);
        print("kept tree", with);
        print("disk", without);
    }
    return 0;
}
