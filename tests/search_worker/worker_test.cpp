// The search worker thread itself. It never ends, so all tests of one
// process share the one started by the first of them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../support/temp_tree.h"
#include "platform/os.h"
#include "search/search.h"
#include "search/stores.h"
#include "search/worker.h"

static void start_worker() {
    static OsThread *worker = os_start_thread(search_worker, 0);
    ASSERT_NE(worker, nullptr);
}

// Polls for up to ten seconds, also noting whether a search ever ran.
static bool wait_until(const std::function<bool()> &done, bool *saw_running = nullptr) {
    for (int i = 0; i < 10000; i++) {
        if (saw_running && search_running.load()) *saw_running = true;
        if (done()) return true;
        os_sleep_ms(1);
    }
    return false;
}

static u64 visible_rows() {
    results_begin_read();
    u64 rows = result_line_count();
    results_end_read();
    return rows;
}

static std::string first_match_text() {
    results_begin_read();
    std::string text = result_line_count() > 1 ? text_of(result_line(1)->text) : "";
    results_end_read();
    return text;
}

// Waits until the worker has taken a request after `taken` and published
// how its job ended, however slow the machine.
static bool wait_for_job_after(u64 taken, bool *saw_running = nullptr) {
    return wait_until(
        [&] {
            if (search_requests_taken() <= taken || search_requested.load()) return false;
            results_begin_read();
            u8 state = result_summary().state;
            results_end_read();
            return state != SEARCH_WAITING && state != SEARCH_RUNNING;
        },
        saw_running);
}

TEST(Worker, TheFirstJobRunsWithoutInput) {
    TempTree tree;
    tree.file("f", "a needle");
    search_request(str_view(tree.root), S("needle"), SearchOptions{}); // as start-up does, before the worker exists
    start_worker();
    EXPECT_TRUE(wait_until([] { return visible_rows() == 2; }));
    EXPECT_EQ(first_match_text(), "a needle");
}

TEST(Worker, AnEmptyQuerySearchesNothing) {
    start_worker();
    TempTree tree;
    tree.file("f", "needle");
    u64 taken = search_requests_taken();
    bool saw_running = false;
    search_request(str_view(tree.root), S(""), SearchOptions{});
    ASSERT_TRUE(wait_for_job_after(taken, &saw_running));
    EXPECT_FALSE(saw_running);
    EXPECT_EQ(visible_rows(), 0u);
}

TEST(Worker, TheEndOfAJobWithoutRowsAsksForARedraw) {
    // Otherwise the searching frame and the old completions stay on screen
    // until the next input event.
    start_worker();
    TempTree tree;
    tree.file("f", "nothing to find here");
    u64 taken = search_requests_taken();
    search_request(str_view(tree.root), S("needle"), SearchOptions{});
    needs_redraw.store(0); // the frame loop drew the request
    ASSERT_TRUE(wait_for_job_after(taken));
    EXPECT_TRUE(wait_until([] { return needs_redraw.load() == 1; }));
    EXPECT_EQ(visible_rows(), 0u);
}

TEST(Worker, CompletionsAreListedWithoutASearch) {
    start_worker();
    TempTree tree;
    for (int i = 0; i < 200; i++) tree.folder("sub" + std::to_string(i));
    u64 taken = search_requests_taken();
    bool saw_running = false;
    search_request(str_view(tree.root + "/"), S("needle"), SearchOptions{});
    ASSERT_TRUE(wait_for_job_after(taken, &saw_running));
    EXPECT_FALSE(saw_running);
    results_begin_read();
    EXPECT_EQ(completion_match_count(), 200u);
    results_end_read();
}

TEST(Worker, ChangesAreNotQueued) {
    start_worker();
    TempTree tree;
    tree.file("f", "q1\nq2\nq3\nq4\nfinal q5\n");
    u64 taken = search_requests_taken();
    // The worker has just finished a job and sleeps, so all five changes
    // normally land before it looks again; a busy machine may let it wake
    // in between, and then it still skips what was replaced.
    for (const char *query : {"q1", "q2", "q3", "q4", "q5"}) search_request(str_view(tree.root), str_from_cstr(query), SearchOptions{});
    ASSERT_TRUE(wait_for_job_after(taken));
    ASSERT_TRUE(wait_until([] { return first_match_text() == "final q5"; }));
    os_sleep_ms(300);
    EXPECT_LT(search_requests_taken(), taken + 5);
    EXPECT_EQ(first_match_text(), "final q5");
}

TEST(Worker, ANewRequestStopsALargeWalkWithinOneEntry) {
    start_worker();
    TempTree tree;
    const u32 files = 6000;
    for (u32 i = 0; i < files; i++) tree.file("d" + std::to_string(i / 3) + "/f" + std::to_string(i), "needle\n");
    u64 taken = search_requests_taken();
    search_request(str_view(tree.root), S("needle"), SearchOptions{});
    ASSERT_TRUE(wait_until([] {
        results_begin_read();
        bool started = search_running.load() && result_summary().files_searched > 0;
        results_end_read();
        return started;
    }));
    search_request(str_view(tree.root + "/nothing-here"), S("needle"), SearchOptions{});
    results_begin_read();
    u64 at_request = result_summary().files_searched;
    results_end_read();
    ASSERT_TRUE(wait_until([] { return !search_running.load(); }));
    results_begin_read();
    u64 at_stop = result_summary().files_searched;
    results_end_read();
    // The file being scanned is finished, then the walk stops; unless the
    // worker has already emptied the stores for the new request.
    EXPECT_LE(at_stop, at_request + 1);
    EXPECT_LT(at_stop, files);
    ASSERT_TRUE(wait_until([&] { return search_requests_taken() >= taken + 2; }));
}

// A bare root is searched when the request asks for it, whatever its form,
// and lists its folders otherwise; the search of a whole root ends with the
// next request.
TEST(Worker, ABareRootIsSearchedWhenAsked) {
    start_worker();
    TempTree tree;
    tree.file("f", "needle");
    std::string root = tree.root.substr(0, tree.root.find('/') + 1); // "/" or "C:/"
    SearchOptions asked;
    asked.search_bare_root = true;
    for (const std::string &path : {root, root + "/"}) {
        u64 taken = search_requests_taken();
        search_request(str_view(path), S("needle"), SearchOptions{});
        ASSERT_TRUE(wait_for_job_after(taken));
        results_begin_read();
        EXPECT_GT(completion_match_count() + completion_other_count(), 0u) << path;
        EXPECT_EQ(result_summary().state, SEARCH_NO_FOLDER) << path;
        results_end_read();

        search_request(str_view(path), S("needle"), asked);
        ASSERT_TRUE(wait_until([] {
            results_begin_read();
            SearchSummary summary = result_summary();
            bool searching = summary.state == SEARCH_RUNNING && summary.files_searched > 0 &&
                             completion_match_count() + completion_other_count() == 0;
            results_end_read();
            return searching;
        })) << path;
        search_request(str_view(tree.root), S("needle"), asked); // not a root: searched as always
        ASSERT_TRUE(wait_until([] { return visible_rows() == 2 && !search_running.load(); })) << path;
    }
    // Asked for a root, a folder named with a trailing "/" still lists its folders.
    tree.folder("sub");
    search_request(str_view(tree.root + "/"), S("needle"), asked);
    ASSERT_TRUE(wait_until([] {
        results_begin_read();
        bool listed = result_summary().state == SEARCH_NO_FOLDER && completion_match_count() == 1;
        results_end_read();
        return listed;
    }));
}
