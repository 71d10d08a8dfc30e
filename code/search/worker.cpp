// The request the interface raises, its taking by the worker, the job it
// runs and the worker thread.
#include "search/worker.h"

#include <cstring>

#include "platform/os.h"
#include "search/complete.h"
#include "search/kept_scan.h"
#include "search/signal.h"
#include "search/stores.h"
#include "search/walk.h"

std::atomic<u8> search_requested{1};

// Every string the stores point to: the texts of the request, copies of
// folder and file names and row texts. Reset when a request is taken, down
// to a small reserve, so a search with many rows leaves no memory behind.
static Arena search_arena;
static const u64 SEARCH_ARENA_BLOCK = 4000000;
static const u64 SEARCH_ARENA_RESERVE = 8000000;
// The walk's folder paths and the subfolders it has still to enter.
static Arena walk_arena;
static const u64 WALK_ARENA_BLOCK = 1000000;
static const u64 WALK_ARENA_RESERVE = 4000000;

// The trees of earlier searches, kept between searches, and what their
// searches reuse; the last search of a kept tree that ran to its end, which
// the next search of that tree may narrow.
struct KeptTrees {
    MemoryCache cache;
    KeptSearch search;
    const CachedTree *finished;
    StrBuf finished_query;
    StrBuf finished_filter;
    SearchOptions finished_options;
    // The folder whose listing last found no room in the budget: listing it
    // again after each of its searches would walk it twice every time.
    StrBuf unfit;
};
static KeptTrees kept_trees;

// Raised with every request; the worker sleeps on it.
static Signal request_raised;

struct SearchRequest {
    u64 sequence;
    Str path;
    Str query;
    SearchOptions options;
};
static std::atomic<SearchRequest *> pending_request{nullptr};

// The text and a NUL at to.
static Str copy_text(char *to, Str text) {
    if (text.size) memcpy(to, text.data, text.size);
    to[text.size] = 0;
    return Str{text.size, to};
}

void search_request(Str path, Str query, const SearchOptions &options) {
    u64 sequence = results_hide_for_request();
    Str filter = options.file_filter;
    u64 bytes = sizeof(SearchRequest) + path.size + query.size + filter.size + 3;
    SearchRequest *request = bytes <= 0xFFFFFFFFull ? (SearchRequest *)os_alloc((u32)bytes) : nullptr;
    if (request) {
        char *text = (char *)(request + 1);
        request->sequence = sequence;
        request->options = options;
        request->path = copy_text(text, path);
        request->query = copy_text(text + path.size + 1, query);
        request->options.file_filter = copy_text(text + path.size + query.size + 2, filter);
        // A request the worker has not taken yet is replaced: only the
        // latest texts matter.
        SearchRequest *replaced = pending_request.exchange(request, std::memory_order_acq_rel);
        if (replaced) os_free(replaced);
    }
    // The new rows start at the top. Only this thread and the wheel write it.
    result_scroll.store(0, std::memory_order_release);
    needs_redraw.store(1, std::memory_order_release);
    search_requested.store(1, std::memory_order_release);
    signal_notify(&request_raised);
    search_wake_scanning_threads();
}

bool search_take_request(SearchJob *job) {
    // Cleared before the texts are taken, so a change made after this
    // raises a new request.
    search_requested.store(0, std::memory_order_seq_cst);
    SearchRequest *request = pending_request.exchange(nullptr, std::memory_order_acq_rel);
    if (!request) return false;
    if (!search_arena.blocks) search_arena = arena_create(SEARCH_ARENA_BLOCK);
    results_retire(request->sequence);
    arena_reset_keeping(&search_arena, SEARCH_ARENA_RESERVE);
    job->path = str_copy(&search_arena, request->path);
    job->query = str_copy(&search_arena, request->query);
    job->options = request->options;
    job->options.file_filter = str_copy(&search_arena, request->options.file_filter);
    os_free(request);
    return true;
}

static bool stop_raised(const SearchTask &task) { return task.stop->load(std::memory_order_acquire) != 0; }

// The budget the request asks for; another one starts the cache anew (0
// turns it off: then nothing is kept and the disk is searched as always).
static u64 take_budget(KeptTrees *kept, const SearchOptions &options) {
    u64 budget = cache_budget_bytes(options.memory_cache_mb, os_physical_memory());
    if (budget != kept->cache.budget) {
        cache_clear(&kept->cache);
        cache_init(&kept->cache, budget);
        kept->finished = nullptr;
        kept_search_forget_choice(&kept->search);
        strbuf_set(&kept->unfit, S(""));
    }
    return budget;
}

static void remember_finished(KeptTrees *kept, const CachedTree *tree, Str query, const SearchOptions &options) {
    kept->finished = tree;
    strbuf_set(&kept->finished_query, query);
    strbuf_set(&kept->finished_filter, options.file_filter);
    kept->finished_options = options;
    kept->finished_options.file_filter = str_of(kept->finished_filter);
}

// What the search or filling of a tree kept, for the status line; contents
// that found no room get it for the next search, from older trees.
static void account_kept(KeptTrees *kept, CachedTree *tree) {
    publish_memory_kept(tree->content_bytes.load(std::memory_order_relaxed));
    u64 missed = tree->missed_bytes.exchange(0, std::memory_order_relaxed);
    if (missed) cache_make_room(&kept->cache, tree, missed);
}

// A folder listed whole after an earlier search is searched from its kept
// tree, made true to the disk first. False when the disk must be searched:
// the cache is off, the folder is not listed yet or its tree cannot be kept.
// A new request during the refresh ends the job (true).
static bool search_from_memory(KeptTrees *kept, const SearchTask &task, Str query) {
    const CachedTree *previous = kept->finished;
    kept->finished = nullptr;
    CachedTree *tree = cache_find_tree(&kept->cache, task.top);
    if (!tree || !tree->listed) return false;
    bool stopped;
    tree = cache_prepare(&kept->cache, task.top, list_folder_entries, nullptr, task.stop, &stopped);
    if (!tree) return stopped;
    bool narrow = tree == previous &&
                  search_narrows(str_of(kept->finished_query), kept->finished_options, query, task.options);
    search_kept_tree(&kept->search, task, &kept->cache, tree, narrow, &walk_arena);
    account_kept(kept, tree);
    if (!stop_raised(task)) remember_finished(kept, tree, query, task.options);
    return true;
}

// After a search of the disk, its folder is listed and its files are read
// into memory for the next search, unless a new request comes first (the
// next search goes on from there) or it did not fit the last time.
static void list_for_next_search(KeptTrees *kept, const SearchTask &task) {
    CachedTree *tree = cache_find_tree(&kept->cache, task.top);
    if (!kept->cache.budget || (tree && tree->listed) || stop_raised(task)) return;
    if (str_equal(str_of(kept->unfit), task.top)) return;
    bool stopped;
    tree = cache_prepare(&kept->cache, task.top, list_folder_entries, nullptr, task.stop, &stopped);
    if (!tree) {
        if (!stopped) strbuf_set(&kept->unfit, task.top);
        return;
    }
    fill_kept_tree(&kept->search, task, &kept->cache, tree, &walk_arena);
    account_kept(kept, tree);
    search_request_redraw();
}

void run_search_job(const SearchJob &job) {
    Str path = job.path;
    bool root = job.options.search_bare_root && path_is_root(path);
    if (root) path = path_without_trailing_slashes(path);
    if (path.size && (path.data[path.size - 1] != '/' || root) && os_path_exists(path)) {
        if (job.query.size == 0) {
            publish_search_state(SEARCH_NO_QUERY, 0);
            return;
        }
        i64 start = os_get_ticks();
        publish_search_state(SEARCH_RUNNING, 0);
        search_running.store(1, std::memory_order_release);
        if (!walk_arena.blocks) walk_arena = arena_create(WALK_ARENA_BLOCK);
        arena_reset_keeping(&walk_arena, WALK_ARENA_RESERVE);
        // A query the matcher refuses (an invalid pattern) is published
        // instead, and nothing is walked.
        StoreWriter writer = {&search_arena, path.size};
        SearchTask task = {path, Matcher{}, job.options, &search_requested, store_writer_output(&writer)};
        MatchError error;
        bool compiled = matcher_compile(&search_arena, job.query, job.options.match, &task.matcher, &error);
        bool cache_on = take_budget(&kept_trees, job.options) != 0;
        if (!compiled) {
            publish_query_error(error);
        } else if (!cache_on || !search_from_memory(&kept_trees, task, job.query)) {
            publish_memory_kept(0);
            search_tree(task, &walk_arena);
        }
        search_running.store(0, std::memory_order_release);
        publish_search_state(SEARCH_FINISHED, os_get_microseconds((u64)(os_get_ticks() - start)));
        if (compiled && cache_on) {
            // The finished search shows while its folder is listed.
            search_request_redraw();
            list_for_next_search(&kept_trees, task);
        }
        matcher_release(&task.matcher);
        return;
    }
    list_completions(&search_arena, path);
    publish_search_state(SEARCH_NO_FOLDER, 0);
}

void search_run_now(Str path, Str query, const SearchOptions &options) {
    search_request(path, query, options);
    SearchJob taken;
    if (search_take_request(&taken)) run_search_job(taken);
}

void search_worker(OsThread *thread) {
    (void)thread;
    for (;;) {
        signal_wait(&request_raised, [] { return search_requested.load(std::memory_order_acquire) != 0; });
        SearchJob taken;
        if (search_take_request(&taken)) {
            // Emptied stores and the end of a job (the searching frame goes
            // away) change the window even when no row was appended.
            search_request_redraw();
            run_search_job(taken);
            search_request_redraw();
        }
    }
}
