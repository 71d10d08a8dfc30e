// The search worker's latencies, with the real worker and stores and no
// window: from a request to the worker taking it, from a request to its
// first row published (on a warm tree whose first file matches), and from a
// second request to the end of a long first job. Prints the medians over
// many requests; the goals are under 1 ms, a few ms and under 5 ms.
//   bench_worker_latency [THREADS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "search/search.h"
#include "search/stores.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

static double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

static u64 published_rows() {
    results_begin_read();
    u64 rows = result_line_count();
    results_end_read();
    return rows;
}

static void wait_until_idle() {
    while (search_requested.load() || search_running.load()) os_sleep_ms(1);
}

static double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int main(int argc, char **argv) {
    SearchOptions options;
    if (argc > 1) options.threads = (u32)atoi(argv[1]);
    fs::path root = fs::temp_directory_path() / ("vorrex-latency-" + std::to_string(Clock::now().time_since_epoch().count()));
    // 200 folders of 50 files of 40 KB; the first file holds "needle".
    std::string text;
    for (int line = 0; line < 1000; line++) text += "some ordinary line of text, number " + std::to_string(line) + "\n";
    for (int folder = 0; folder < 200; folder++) {
        fs::create_directories(root / std::to_string(folder));
        for (int file = 0; file < 50; file++) {
            std::ofstream(root / std::to_string(folder) / ("f" + std::to_string(file))) << text;
        }
    }
    std::ofstream(root / "first") << "the needle is here\n" << text;
    std::string top = root.generic_string();
    Str path = {top.size(), (char *)top.data()};

    os_start_thread(search_worker, 0);
    search_request(path, S("warm"), options); // reads the whole tree once
    wait_until_idle();

    const int REQUESTS = 100;
    std::vector<double> take, first_row, stop;
    for (int i = 0; i < REQUESTS; i++) {
        u64 taken = search_requests_taken();
        Clock::time_point start = Clock::now();
        search_request(path, S("needle"), options);
        while (search_requests_taken() == taken) {}
        take.push_back(ms_since(start));
        while (published_rows() < 2) {}
        first_row.push_back(ms_since(start));
        wait_until_idle();

        // A long job (a query on every line), then a second request.
        search_request(path, S("ordinary"), options);
        while (published_rows() < 1000) {}
        taken = search_requests_taken();
        start = Clock::now();
        search_request(path, S("zzz-nothing"), options);
        while (search_requests_taken() == taken) {}
        stop.push_back(ms_since(start));
        wait_until_idle();
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    printf("worker latency, %d requests, medians: request to taken %.3f ms (goal < 1), to first row %.3f ms "
           "(goal a few), second request to the first job's end %.3f ms (goal < 5)\n",
           REQUESTS, median(take), median(first_row), median(stop));
    return 0;
}
