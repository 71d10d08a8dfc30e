// One thread raises requests, one takes and runs them as fast as it can
// (with four scanning threads), one reads everything published; run under ThreadSanitizer this shows the
// handshake and the publication free of races.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "../support/temp_tree.h"
#include "platform/os.h"
#include "search/search.h"
#include "search/stores.h"
#include "search/worker.h"

static const char *const QUERIES[] = {"alpha", "beta", "al", ""};
// Several scanning threads whatever the machine.
static const SearchOptions STRESS_OPTIONS = [] {
    SearchOptions options;
    options.threads = 4;
    return options;
}();

static bool holds_a_query(Str text) {
    std::string line = text_of(text);
    for (const char *query : QUERIES) {
        if (*query && line.find(query) != std::string::npos) return true;
    }
    return false;
}

// Checks every row, its file and every completion; returns the rows seen.
static u64 read_everything(const std::string &root) {
    u64 rows = 0;
    results_begin_read();
    u64 count = result_line_count();
    for (u64 i = 0; i < count; i++, rows++) {
        const ResultLine *line = result_line(i);
        // The counts may already read 0 when the worker retires these rows,
        // but the rows and their files stay intact until results_end_read.
        const ResultFile *file = result_file(line->file_index);
        EXPECT_EQ(text_of(file->folder).rfind(root, 0), 0u);
        EXPECT_GT(file->name.size, 0u);
        EXPECT_EQ(file->name.data[file->name.size], 0);
        if (line->is_file_header) {
            EXPECT_EQ(line->text.data, nullptr);
            EXPECT_EQ(line->row, 0u);
        } else {
            if (!line->text.data) {
                ADD_FAILURE() << "a match row without text";
                continue;
            }
            EXPECT_EQ(line->text.data[line->text.size], 0);
            EXPECT_TRUE(holds_a_query(line->text)) << text_of(line->text);
            EXPECT_GE(line->row, 1u);
        }
    }
    for (u64 i = 0; i < completion_match_count(); i++) {
        Str name = completion_match(i);
        EXPECT_TRUE(text_of(name) == "A" || text_of(name) == "B" || text_of(name) == "C") << text_of(name);
    }
    for (u64 i = 0; i < completion_other_count(); i++) {
        Str name = completion_other(i);
        EXPECT_EQ(name.data[name.size], 0);
    }
    results_end_read();
    return rows;
}

TEST(Stress, RequestsTakingAndReadingAtOnce) {
    TempTree tree;
    for (int f = 0; f < 40; f++) {
        std::string contents;
        for (int l = 0; l < 30; l++) contents += l % 2 ? "  alpha line " + std::to_string(l) + "\n" : "beta\t" + std::to_string(l) + "\r\n";
        tree.file("A/" + std::to_string(f % 4) + "/f" + std::to_string(f), contents);
        tree.file("B/f" + std::to_string(f), contents);
    }
    // More rows than the stores keep from one request to the next.
    std::string many;
    for (int l = 0; l < 70000; l++) many += "alpha\n";
    tree.file("C/many", many);
    const std::string paths[] = {tree.at("A"), tree.at("B"), tree.root + "/", tree.root + "/x", tree.at("A/0"),
                                 tree.at("C")};

    std::atomic<bool> stop_taking{false}, stop_reading{false};
    std::thread taker([&] {
        while (!stop_taking.load()) {
            SearchJob job;
            if (search_requested.load() && search_take_request(&job)) run_search_job(job);
            else os_sleep_ms(0);
        }
    });
    std::atomic<u64> rows_seen{0};
    std::thread reader([&] {
        while (!stop_reading.load()) rows_seen += read_everything(tree.root);
    });

    std::mt19937 random(7);
    for (int i = 0; i < 1000; i++) {
        const std::string &path = paths[random() % 6];
        search_request(str_view(path), str_from_cstr(QUERIES[random() % 4]), STRESS_OPTIONS);
        if (random() % 3 == 0) os_sleep_ms(random() % 3);
    }
    // The last request runs to its end, however slow the machine: once it is
    // taken the taker finishes it before it looks at its stop.
    search_request(str_view(paths[0]), S("alpha"), STRESS_OPTIONS);
    while (search_requested.load()) os_sleep_ms(1);
    stop_taking.store(true);
    taker.join();
    stop_reading.store(true);
    reader.join();
    rows_seen += read_everything(tree.root);
    EXPECT_GT(rows_seen.load(), 0u);
}
