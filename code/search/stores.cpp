// The result stores and the interface's reading of what the worker
// publishes.
#include "search/stores.h"

#include <cstring>

#include "platform/os.h"
#include "search/scan.h"

std::atomic<u8> search_running{0};
std::atomic<u8> needs_redraw{0};
std::atomic<i32> result_scroll{0};

// How the interface reads without locks and without ever waiting:
//
// - Stores are chunked: chunk k holds 1024 << k elements and, once allocated,
//   never moves, so growing a store never invalidates a pointer the
//   interface holds. The larger chunks are freed only when a request is
//   taken, once the interface no longer reads the old generation. The worker writes an element completely,
//   then publishes the count that covers it (release); the interface loads
//   the count (acquire) and reads only below it.
// - What the stores hold belongs to one generation: the rows and strings of
//   one taken request. Taking a request empties the counts, publishes a new
//   generation and then waits until the interface is no longer reading the
//   old one before it overwrites old elements or resets search_arena. The
//   interface announces the generation it reads in results_begin_read and
//   that it stopped in results_end_read, so the worker waits at most for the
//   end of one drawn frame, and the interface never waits at all.
// - The interface hides the rows of every request but the latest one (the
//   rows of a changed query must not be shown), by comparing the request a
//   generation belongs to with the latest request raised.
static const u32 STORE_CHUNKS = 24;
static const u64 FIRST_CHUNK_SHIFT = 10;
// Chunks kept from one request to the next: 64,512 elements.
static const u32 KEPT_CHUNKS = 6;

struct Store {
    u64 element_size;
    std::atomic<u64> count;
    u8 *chunks[STORE_CHUNKS];
};

static Store result_files_store = {sizeof(ResultFile)};
static Store result_lines_store = {sizeof(ResultLine)};
static Store completion_matches_store = {sizeof(Str)};
static Store completion_others_store = {sizeof(Str)};
static Store *const all_stores[] = {&result_files_store, &result_lines_store,
                                    &completion_matches_store, &completion_others_store};

static u64 chunk_of(u64 index, u64 *offset) {
    u64 shifted = index + (1ull << FIRST_CHUNK_SHIFT);
    u64 chunk = 63 - (u64)__builtin_clzll(shifted) - FIRST_CHUNK_SHIFT;
    *offset = shifted - (1ull << (chunk + FIRST_CHUNK_SHIFT));
    return chunk;
}

static bool store_push(Store *store, const void *item) {
    u64 count = store->count.load(std::memory_order_relaxed); // the worker is the only writer
    u64 offset;
    u64 chunk = chunk_of(count, &offset);
    if (chunk >= STORE_CHUNKS) return false;
    if (!store->chunks[chunk]) {
        u64 bytes = (1ull << (chunk + FIRST_CHUNK_SHIFT)) * store->element_size;
        if (bytes > 0xFFFFFFFFull) return false;
        store->chunks[chunk] = (u8 *)os_alloc((u32)bytes);
        if (!store->chunks[chunk]) return false;
    }
    memcpy(store->chunks[chunk] + offset * store->element_size, item, store->element_size);
    store->count.store(count + 1, std::memory_order_release);
    return true;
}

// After a search of many rows, the next keeps only the first chunks.
static void free_chunks_past_reserve(Store *store) {
    for (u32 chunk = KEPT_CHUNKS; chunk < STORE_CHUNKS && store->chunks[chunk]; chunk++) {
        os_free(store->chunks[chunk]);
        store->chunks[chunk] = nullptr;
    }
}

static const void *store_at(const Store *store, u64 index) {
    u64 offset;
    u64 chunk = chunk_of(index, &offset);
    return store->chunks[chunk] + offset * store->element_size;
}

// Generations start at 1; reader_generation 0 means the interface reads none.
static std::atomic<u64> published_generation{1};
static std::atomic<u64> reader_generation{0};
// The request the published generation belongs to, and the latest raised.
static std::atomic<u64> generation_request{0};
static std::atomic<u64> latest_request{0};

// The status of the published generation; only the worker writes them.
static std::atomic<u8> job_state{SEARCH_WAITING};
static std::atomic<u64> job_elapsed_us{0};
static std::atomic<u64> match_count{0};
static std::atomic<u64> matched_file_count{0};
static std::atomic<u64> searched_file_count{0};
static std::atomic<u64> skipped_counts[SKIP_REASONS];
static std::atomic<u64> memory_kept{0};
// Written by the worker before the flag is raised; like the rows, it belongs
// to the published generation and is not written again before the next.
static MatchError query_error;
static std::atomic<u8> query_error_published{0};

// The interface thread's view of the span it reads. Spans may nest (a key
// handler reading the completions inside a frame's span); the outermost one
// counts.
static thread_local u32 read_depth = 0;
static thread_local bool lines_visible = false;

u64 results_hide_for_request() {
    u64 sequence = latest_request.load(std::memory_order_relaxed) + 1;
    latest_request.store(sequence, std::memory_order_release);
    return sequence;
}

void results_retire(u64 request) {
    for (Store *store : all_stores) store->count.store(0, std::memory_order_release);
    job_state.store(SEARCH_WAITING, std::memory_order_release);
    job_elapsed_us.store(0, std::memory_order_relaxed);
    match_count.store(0, std::memory_order_relaxed);
    matched_file_count.store(0, std::memory_order_relaxed);
    searched_file_count.store(0, std::memory_order_relaxed);
    for (auto &skipped : skipped_counts) skipped.store(0, std::memory_order_relaxed);
    query_error_published.store(0, std::memory_order_release);
    generation_request.store(request, std::memory_order_seq_cst);
    u64 old = published_generation.load(std::memory_order_relaxed);
    published_generation.store(old + 1, std::memory_order_seq_cst);
    // A thread that takes a request inside its own reading span (a test doing
    // both on one thread) would wait for itself; nothing it reads is freed.
    if (read_depth > 0) return;
    while (reader_generation.load(std::memory_order_seq_cst) == old) os_sleep_ms(1);
    for (Store *store : all_stores) free_chunks_past_reserve(store);
}

u64 search_requests_taken() { return published_generation.load(std::memory_order_acquire) - 1; }

bool append_result_file(const ResultFile &file, u32 *index) {
    *index = (u32)result_files_store.count.load(std::memory_order_relaxed);
    return store_push(&result_files_store, &file);
}

bool append_result_line(const ResultLine &line) {
    if (!store_push(&result_lines_store, &line)) return false;
    std::atomic<u64> &counted = line.is_file_header ? matched_file_count : match_count;
    counted.store(counted.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return true;
}

void publish_search_state(SearchState state, u64 elapsed_us) {
    job_elapsed_us.store(elapsed_us, std::memory_order_relaxed);
    job_state.store(state, std::memory_order_release);
}

void publish_memory_kept(u64 bytes) { memory_kept.store(bytes, std::memory_order_relaxed); }

void count_searched_file() {
    searched_file_count.store(searched_file_count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void count_skipped_file(SkipReason reason) {
    std::atomic<u64> &counted = skipped_counts[reason];
    counted.store(counted.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

bool append_completion(bool matches_prefix, Str name) {
    return store_push(matches_prefix ? &completion_matches_store : &completion_others_store, &name);
}

void publish_query_error(const MatchError &error) {
    query_error = error;
    query_error_published.store(1, std::memory_order_release);
}

// Reading on the interface thread ----------------------------------------

void results_begin_read() {
    if (read_depth++ > 0) return;
    // Announce the generation, then check that it is still the published
    // one: if the worker moved on in between, it may not have seen the
    // announcement, so announce the new one instead.
    u64 generation;
    do {
        generation = published_generation.load(std::memory_order_seq_cst);
        reader_generation.store(generation, std::memory_order_seq_cst);
    } while (published_generation.load(std::memory_order_seq_cst) != generation);
    lines_visible = generation_request.load(std::memory_order_seq_cst) ==
                    latest_request.load(std::memory_order_acquire);
}

void results_end_read() {
    if (read_depth == 0 || --read_depth > 0) return;
    reader_generation.store(0, std::memory_order_seq_cst);
}

u64 result_line_count() {
    return lines_visible ? result_lines_store.count.load(std::memory_order_acquire) : 0;
}

const ResultLine *result_line(u64 index) { return (const ResultLine *)store_at(&result_lines_store, index); }

const ResultFile *result_file(u32 index) { return (const ResultFile *)store_at(&result_files_store, index); }

u32 result_file_count() { return (u32)result_files_store.count.load(std::memory_order_acquire); }

u64 completion_match_count() { return completion_matches_store.count.load(std::memory_order_acquire); }

Str completion_match(u64 index) { return *(const Str *)store_at(&completion_matches_store, index); }

u64 completion_other_count() { return completion_others_store.count.load(std::memory_order_acquire); }

Str completion_other(u64 index) { return *(const Str *)store_at(&completion_others_store, index); }

SearchSummary result_summary() {
    SearchSummary summary = {};
    if (!lines_visible) return summary;
    summary.state = job_state.load(std::memory_order_acquire);
    summary.elapsed_us = job_elapsed_us.load(std::memory_order_relaxed);
    summary.matches = match_count.load(std::memory_order_relaxed);
    summary.files_with_matches = matched_file_count.load(std::memory_order_relaxed);
    summary.files_searched = searched_file_count.load(std::memory_order_relaxed);
    for (u32 i = 0; i < SKIP_REASONS; i++) summary.skipped[i] = skipped_counts[i].load(std::memory_order_relaxed);
    summary.memory_kept = memory_kept.load(std::memory_order_relaxed);
    return summary;
}

bool result_query_error(Str *message, u64 *offset) {
    if (!lines_visible || !query_error_published.load(std::memory_order_acquire)) return false;
    *message = str_from_cstr(query_error.message);
    *offset = query_error.offset;
    return true;
}

// Writing findings ------------------------------------------------------------

void search_request_redraw() {
    if (needs_redraw.exchange(1, std::memory_order_acq_rel) == 0) os_wake_main_thread();
}

// The folder a ResultFile shows: backslashes typed into the searched folder
// become "/". Below it, names come from the system, where a backslash (if
// the system allows one) is part of a name and is kept.
static Str reported_folder(StoreWriter *writer, Str folder) {
    if (writer->folder_source.data && str_equal(writer->folder_source, folder)) return writer->folder_shown;
    Str shown = str_copy(writer->arena, folder);
    u64 typed = shown.size < writer->typed_size ? shown.size : writer->typed_size;
    for (u64 i = 0; i < typed; i++) {
        if (shown.data[i] == '\\') shown.data[i] = '/';
    }
    writer->folder_source = str_copy(writer->arena, folder);
    writer->folder_shown = shown;
    return shown;
}

// A file gets its record, in the arena, with its first row: a search that
// reads many files and finds little keeps little.
static void write_file(void *context, Str folder, Str name) {
    StoreWriter *writer = (StoreWriter *)context;
    count_searched_file();
    writer->opened_fits = file_path_set(&writer->opened, folder, name);
    writer->file_index = UINT32_MAX;
}

static bool record_opened_file(StoreWriter *writer) {
    if (!writer->opened_fits) return false;
    writer->opened_fits = false; // one attempt per file
    ResultFile file = {reported_folder(writer, file_path_folder(writer->opened)),
                       str_copy(writer->arena, file_path_name(writer->opened))};
    if (!file.folder.data || !file.name.data || !append_result_file(file, &writer->file_index)) return false;
    ResultLine header = {};
    header.is_file_header = 1;
    header.file_index = writer->file_index;
    append_result_line(header);
    return true;
}

// A row as the scanning thread makes it for the stores: its numbers and its
// text already cut and trimmed, so that the thread handing rows over in
// walk order only copies them.
struct StoredRow {
    u64 row, column, byte;
    u32 match_start, match_size;
    u32 text_size;
    u8 text_cut;
};

static u64 format_stored_row(const void *, Str, Str, const FoundRow &found, char *to) {
    StoredRow stored = {found.row, found.column, found.byte};
    u64 dropped;
    stored.text_size = (u32)row_text_write(to + sizeof(stored), found.window, 0, false, &dropped);
    stored.text_cut = found.window_start > 0;
    row_match_span(dropped, stored.text_size, found.column - 1 - found.window_start, found.match_size,
                   &stored.match_start, &stored.match_size);
    memcpy(to, &stored, sizeof(stored));
    return sizeof(stored) + stored.text_size;
}

// The texts of a batch go to the arena in one piece, each with a NUL after it.
static void write_rows(void *context, Str records) {
    StoreWriter *writer = (StoreWriter *)context;
    if (writer->file_index == UINT32_MAX && !record_opened_file(writer)) return;
    u64 text_bytes = 0;
    StoredRow stored;
    for (u64 at = 0; at + sizeof(stored) <= records.size; at += sizeof(stored) + stored.text_size) {
        memcpy(&stored, records.data + at, sizeof(stored));
        text_bytes += stored.text_size + 1;
    }
    char *texts = (char *)arena_alloc(writer->arena, text_bytes);
    if (!texts) return;
    for (u64 at = 0; at + sizeof(stored) <= records.size;) {
        memcpy(&stored, records.data + at, sizeof(stored));
        at += sizeof(stored);
        ResultLine line = {};
        line.file_index = writer->file_index;
        line.row = stored.row;
        line.column = stored.column;
        line.byte = stored.byte;
        memcpy(texts, records.data + at, stored.text_size);
        texts[stored.text_size] = 0;
        line.text = Str{stored.text_size, texts};
        texts += stored.text_size + 1;
        at += stored.text_size;
        line.text_cut = stored.text_cut;
        line.match_start = stored.match_start;
        line.match_size = stored.match_size;
        append_result_line(line);
    }
    search_request_redraw();
}

static void write_skipped(void *context, SkipReason reason) {
    (void)context;
    count_skipped_file(reason);
}

SearchOutput store_writer_output(StoreWriter *writer) {
    return SearchOutput{writer, write_file, format_stored_row, write_rows, write_skipped};
}
