// search_tree: the walk on the calling thread, the reading and scanning of
// files on a pool of scanning threads, and the hand-over of their findings
// in walk order.
//
// The walk fills a ring of file slots in walk order (their paths in a ring
// of bytes) and the scanning threads take the slots in the same order. The
// slot whose turn it is (every earlier file has been handed over) hands its
// findings straight to the output; the others keep theirs in a pending
// buffer taken from a shared stock, and a thread whose buffer fills, or
// that finds none free, waits for its turn. Finishing a file passes the
// turn on, handing over the pending findings of following files that are
// already done. The rings are large, so that a long file holding the turn
// does not hold back the many short ones after it; the stock of pending
// buffers bounds the memory of findings waiting for their turn.
#include <cstring>
#include <new>

#include "platform/os.h"
#include "search/signal.h"
#include "search/walk.h"

static const u64 READ_BLOCK = 1 << 20;
static const u64 SLOT_COUNT = 4096;
static const u64 PATH_RING = 1 << 20;
static const u64 PENDING_CHUNK = 64 * 1024;
static const u64 PENDING_CHUNKS_PER_THREAD = 64;
static const u64 MAX_PENDING_CHUNKS = 1024;
// The stock is allocated a megabyte at a time as jobs need it, each on its
// own mapping, and a job gives back what it took beyond the first few, so
// that one search with many waiting rows leaves no tens of megabytes behind.
static const u64 CHUNKS_PER_GROUP = 16;
static const u64 GROUPS_KEPT = 4;
static const u64 DIRECT_ROWS = 256 * 1024;
static const u32 MAX_THREADS = 256;
static const u32 KEEN_LOOKERS = 2;
static const u64 KEEN_LOOK_US = 100;

// Formatted rows waiting for their file's turn, in pieces from a shared
// stock; a row never spans two.
struct PendingChunk {
    PendingChunk *next;
    u64 used;
    char bytes[PENDING_CHUNK - 16];
};

struct FileSlot {
    u64 path_at; // in the ring of paths
    u32 path_size, folder_size, name_at;
    PendingChunk *pending, *pending_last; // null until the first row
    u64 listed_size;
    bool ignored; // by the walk: only counted
    bool opened;
    u8 skipped; // a SkipReason, or SKIP_REASONS
    bool direct;           // the turn came: findings go straight to the output
    std::atomic<u8> done;  // under the turn lock
    // With no pending chunk to be had, the thread that took the slot sleeps
    // here until its turn comes.
    Signal wake;
};

// Rows formatted on the thread whose turn it is, handed over in large pieces.
struct RowBuffer {
    char *bytes;
    u64 used;
};

struct ScanningThread;

// The pool and the one job it runs at a time.
struct Pool {
    u32 started;
    ScanningThread *threads[MAX_THREADS];
    Signal job_started;
    std::atomic<u32> job_epoch{0};
    std::atomic<u32> participants{0};
    std::atomic<u32> remaining{0};
    Signal job_ended;

    const SearchTask *task;
    FileSlot *slots; // SLOT_COUNT of them
    std::atomic<FileSlot *> published_slots{nullptr}; // slots, for other threads
    char *paths;     // PATH_RING bytes
    u64 path_head;   // the walk's: where the next path goes, counted from the ring's start
    PendingChunk *pending_groups[MAX_PENDING_CHUNKS / CHUNKS_PER_GROUP]; // null until needed
    // Of pending_count chunks, the first pending_carved are in use or freed.
    u64 pending_count, pending_carved;
    PendingChunk *free_pending;  // under pending_lock
    ShortLock pending_lock;
    std::atomic<u64> filled{0};  // slots below are filled, in walk order
    std::atomic<u8> walk_ended{0};
    std::atomic<u64> claimed{0}; // the next slot a scanning thread takes, once filled
    // Scanning threads with nothing to take list folders ahead of the walk,
    // look for a while, then sleep on `idle`; the walk wakes one only when
    // more filled slots wait than threads are looking or waking up, so that
    // a walk slower than the scanning wakes no one.
    Signal idle;
    std::atomic<u32> looking{0};
    std::atomic<u32> waking{0}; // woken by the walk, not yet looking
    std::atomic<u64> turn{0};    // every slot below has been handed over
    ShortLock turn_lock;
    // The walk, when the ring is full, sleeps until the turn reaches
    // walk_waits_for: half the ring, so that it wakes once per many files.
    std::atomic<u64> walk_waits_for{0};
    Signal turn_passed;

    // A job that hands out its own files instead of the slots: run on each
    // participating thread.
    void (*work)(void *context, Scanner *scanner);
    void *work_context;
    ListingAhead ahead; // the walk's folders, listed by threads with nothing to scan
};

struct ScanningThread {
    Pool *pool;
    u32 index;
    u32 seen_epoch; // the last job it looked at
    Scanner scanner;
    FilePath path; // of the file it scans
    RowBuffer direct;
};

static bool stopped(const Pool *pool) { return pool->task->stop->load(std::memory_order_acquire) != 0; }

static Str slot_folder(const Pool *pool, const FileSlot &slot) {
    return Str{slot.folder_size, pool->paths + slot.path_at % PATH_RING};
}
static Str slot_name(const Pool *pool, const FileSlot &slot) {
    return Str{slot.path_size - slot.name_at, pool->paths + slot.path_at % PATH_RING + slot.name_at};
}

// Pending rows ---------------------------------------------------------------------

static PendingChunk *take_chunk(Pool *pool) {
    short_lock(&pool->pending_lock);
    PendingChunk *chunk = pool->free_pending;
    if (chunk) pool->free_pending = chunk->next;
    else if (pool->pending_carved < pool->pending_count) {
        PendingChunk **group = &pool->pending_groups[pool->pending_carved / CHUNKS_PER_GROUP];
        if (!*group) *group = (PendingChunk *)os_alloc((u32)(CHUNKS_PER_GROUP * sizeof(PendingChunk)));
        if (*group) chunk = &(*group)[pool->pending_carved++ % CHUNKS_PER_GROUP];
    }
    short_unlock(&pool->pending_lock);
    return chunk;
}

static void give_back_chunks(Pool *pool, FileSlot *slot) {
    if (!slot->pending) return;
    short_lock(&pool->pending_lock);
    slot->pending_last->next = pool->free_pending;
    pool->free_pending = slot->pending;
    short_unlock(&pool->pending_lock);
    slot->pending = slot->pending_last = nullptr;
}

// Before a job: every chunk free, whatever the last job left when stopped
// (a slot forgets its chunks when filled), and the groups past the first
// few given back.
static void reset_pending(Pool *pool) {
    pool->free_pending = nullptr;
    pool->pending_carved = 0;
    for (u64 i = GROUPS_KEPT; i < MAX_PENDING_CHUNKS / CHUNKS_PER_GROUP; i++) {
        if (pool->pending_groups[i]) os_free(pool->pending_groups[i]);
        pool->pending_groups[i] = nullptr;
    }
}

static void add_row(const SearchOutput &output, Str folder, Str name, const FoundRow &row, char *bytes, u64 *used) {
    *used += output.format_row(output.context, folder, name, row, bytes + *used);
}

static void flush_rows(const SearchOutput &output, RowBuffer *buffer) {
    if (buffer->used) output.rows(output.context, Str{buffer->used, buffer->bytes});
    buffer->used = 0;
}

// Handing findings over -----------------------------------------------------------

static void hand_over_pending(Pool *pool, FileSlot *slot) {
    const SearchOutput &output = pool->task->output;
    if (slot->skipped != SKIP_REASONS) output.skipped(output.context, (SkipReason)slot->skipped);
    if (slot->opened) output.file(output.context, slot_folder(pool, *slot), slot_name(pool, *slot));
    for (PendingChunk *chunk = slot->pending; chunk; chunk = chunk->next) {
        if (chunk->used) output.rows(output.context, Str{chunk->used, chunk->bytes});
    }
    give_back_chunks(pool, slot);
    slot->opened = false;
    slot->skipped = SKIP_REASONS;
}

// The caller holds the turn of the done slot `sequence`: hands it over and
// passes the turn on, through every following slot that is already done.
static void pass_turn(Pool *pool, u64 sequence) {
    for (;;) {
        FileSlot *slot = &pool->slots[sequence % SLOT_COUNT];
        if (!slot->direct && !stopped(pool)) hand_over_pending(pool, slot);
        give_back_chunks(pool, slot);
        u64 next = sequence + 1;
        short_lock(&pool->turn_lock);
        pool->turn.store(next, std::memory_order_release);
        FileSlot *following = &pool->slots[next % SLOT_COUNT];
        bool next_done = pool->filled.load(std::memory_order_acquire) > next &&
                         following->done.load(std::memory_order_relaxed);
        short_unlock(&pool->turn_lock);
        signal_notify(&following->wake);
        if (next >= pool->walk_waits_for.load(std::memory_order_seq_cst)) signal_notify(&pool->turn_passed);
        if (!next_done) return;
        sequence = next;
    }
}

struct SlotSink {
    Pool *pool;
    ScanningThread *thread;
    FileSlot *slot;
    u64 sequence;
};

static bool has_turn(const Pool *pool, u64 sequence) { return pool->turn.load(std::memory_order_acquire) == sequence; }

// The first finding after the turn came hands the pending ones over first.
static bool goes_direct(SlotSink *sink) {
    if (sink->slot->direct) return true;
    if (!has_turn(sink->pool, sink->sequence)) return false;
    hand_over_pending(sink->pool, sink->slot);
    sink->slot->direct = true;
    return true;
}

static void slot_file(void *context, Str folder, Str name) {
    SlotSink *sink = (SlotSink *)context;
    if (goes_direct(sink)) {
        const SearchOutput &output = sink->pool->task->output;
        output.file(output.context, folder, name);
    } else {
        sink->slot->opened = true;
    }
}

static void slot_skipped(void *context, SkipReason reason) {
    SlotSink *sink = (SlotSink *)context;
    if (goes_direct(sink)) {
        const SearchOutput &output = sink->pool->task->output;
        output.skipped(output.context, reason);
    } else {
        sink->slot->skipped = reason;
    }
}

// With the turn, into the thread's buffer, handed over whenever it fills.
static void direct_row(SlotSink *sink, const FoundRow &row) {
    const SearchOutput &output = sink->pool->task->output;
    RowBuffer *buffer = &sink->thread->direct;
    if (buffer->used + ROW_BYTES_LIMIT > DIRECT_ROWS) flush_rows(output, buffer);
    add_row(output, slot_folder(sink->pool, *sink->slot), slot_name(sink->pool, *sink->slot), row, buffer->bytes,
            &buffer->used);
}

static void slot_row(void *context, const FoundRow &row) {
    SlotSink *sink = (SlotSink *)context;
    Pool *pool = sink->pool;
    FileSlot *slot = sink->slot;
    if (goes_direct(sink)) return direct_row(sink, row);
    PendingChunk *last = slot->pending_last;
    if (!last || last->used + ROW_BYTES_LIMIT > sizeof(last->bytes)) {
        last = take_chunk(pool);
        if (!last) {
            // None free: this file waits for its turn, and so holds back no more.
            signal_wait(&slot->wake, [&] { return has_turn(pool, sink->sequence) || stopped(pool); });
            if (goes_direct(sink)) direct_row(sink, row);
            return;
        }
        last->next = nullptr;
        last->used = 0;
        if (slot->pending_last) slot->pending_last->next = last;
        else slot->pending = last;
        slot->pending_last = last;
    }
    add_row(pool->task->output, slot_folder(pool, *slot), slot_name(pool, *slot), row, last->bytes, &last->used);
}

// Scanning threads ----------------------------------------------------------------

// A filled slot to take, a folder to list, or the end.
static bool takable(const Pool *pool) {
    return pool->claimed.load(std::memory_order_seq_cst) < pool->filled.load(std::memory_order_seq_cst) ||
           pool->ahead.queued_count.load(std::memory_order_seq_cst) || pool->walk_ended.load(std::memory_order_acquire) ||
           stopped(pool);
}

// The first filled slot nobody has taken, if any.
static bool claim(Pool *pool, u64 *sequence) {
    u64 next = pool->claimed.load(std::memory_order_acquire);
    while (next < pool->filled.load(std::memory_order_acquire)) {
        if (pool->claimed.compare_exchange_weak(next, next + 1, std::memory_order_acq_rel)) {
            *sequence = next;
            return true;
        }
    }
    return false;
}

// Looks again without sleeping: the first few threads to look keep at it for
// up to KEEN_LOOK_US, so that a walk slower than the scanning wakes nobody,
// the others only briefly.
static bool look_a_while(const Pool *pool) {
    bool keen = pool->looking.load(std::memory_order_relaxed) <= KEEN_LOOKERS;
    i64 start = os_get_ticks();
    for (u32 spin = 1;; spin++) {
        if (takable(pool)) return true;
        signal_pause();
        if (spin % SIGNAL_SPINS == 0 && (!keen || os_get_microseconds((u64)(os_get_ticks() - start)) > KEEN_LOOK_US)) {
            return false;
        }
    }
}

// The next slot in walk order; false once the walk has ended and every
// filled slot is taken, or on a stop. Meanwhile it lists the folders the walk
// enters next, looks a while and then sleeps.
static bool take_slot(Pool *pool, u64 *sequence) {
    for (;;) {
        bool ended = pool->walk_ended.load(std::memory_order_acquire);
        if (stopped(pool)) return false;
        if (claim(pool, sequence)) return true;
        if (ended) return false;
        if (list_ahead(&pool->ahead) || look_a_while(pool)) continue;
        pool->looking.fetch_sub(1, std::memory_order_seq_cst);
        signal_wait(&pool->idle, [&] { return takable(pool); });
        pool->looking.fetch_add(1, std::memory_order_seq_cst);
        // Whoever woke it; a wake by the end of the walk finds 0 here.
        u32 waking = pool->waking.load(std::memory_order_seq_cst);
        while (waking && !pool->waking.compare_exchange_weak(waking, waking - 1, std::memory_order_seq_cst)) {
        }
    }
}

static void scan_slots(ScanningThread *thread) {
    Pool *pool = thread->pool;
    pool->looking.fetch_add(1, std::memory_order_seq_cst);
    for (u64 sequence; take_slot(pool, &sequence);) {
        pool->looking.fetch_sub(1, std::memory_order_seq_cst);
        FileSlot *slot = &pool->slots[sequence % SLOT_COUNT];
        SlotSink sink = {pool, thread, slot, sequence};
        FileSink slot_output = {&sink, slot_file, slot_row, slot_skipped};
        if (slot->ignored) slot_skipped(&sink, SKIPPED_IGNORED);
        else if (file_path_set(&thread->path, slot_folder(pool, *slot), slot_name(pool, *slot))) {
            scan_file(&thread->scanner, *pool->task, thread->path, slot->listed_size, slot_output);
        }
        if (stopped(pool)) thread->direct.used = 0;
        flush_rows(pool->task->output, &thread->direct);
        short_lock(&pool->turn_lock);
        slot->done.store(1, std::memory_order_relaxed);
        bool mine = has_turn(pool, sequence);
        short_unlock(&pool->turn_lock);
        if (mine) pass_turn(pool, sequence);
        pool->looking.fetch_add(1, std::memory_order_seq_cst);
    }
    pool->looking.fetch_sub(1, std::memory_order_seq_cst);
}

static void scanning_thread(OsThread *os_thread) {
    ScanningThread *thread = (ScanningThread *)os_thread->argument;
    Pool *pool = thread->pool;
    for (;;) {
        signal_wait(&pool->job_started,
                    [&] { return pool->job_epoch.load(std::memory_order_acquire) != thread->seen_epoch; });
        thread->seen_epoch = pool->job_epoch.load(std::memory_order_acquire);
        if (thread->index >= pool->participants.load(std::memory_order_acquire)) continue;
        if (scanner_prepare(&thread->scanner, READ_BLOCK, pool->task->matcher)) {
            if (pool->work) pool->work(pool->work_context, &thread->scanner);
            else scan_slots(thread);
        }
        scanner_finish(&thread->scanner);
        pool->remaining.fetch_sub(1, std::memory_order_acq_rel);
        signal_notify(&pool->job_ended);
    }
}

// Runs, while the calling thread walks, with every started thread waiting.
static bool pool_grow(Pool *pool, u32 threads) {
    while (pool->started < threads) {
        ScanningThread *thread = (ScanningThread *)os_alloc_zeroed(sizeof(ScanningThread));
        if (thread) thread->direct.bytes = (char *)os_alloc(DIRECT_ROWS);
        if (!thread || !thread->direct.bytes) {
            if (thread) os_free(thread);
            break;
        }
        thread->pool = pool;
        thread->index = pool->started;
        thread->seen_epoch = pool->job_epoch.load(std::memory_order_acquire);
        if (!os_start_thread(scanning_thread, (u64)thread)) {
            os_free(thread->direct.bytes);
            os_free(thread);
            break;
        }
        pool->threads[pool->started++] = thread;
    }
    if (!pool->slots) {
        // Made once and never moved: a request on the interface thread wakes
        // the slots' sleepers whatever the worker does.
        u32 cores = os_usable_cores();
        u64 pending = (u64)(threads > cores ? threads : cores) * PENDING_CHUNKS_PER_THREAD;
        if (pending > MAX_PENDING_CHUNKS) pending = MAX_PENDING_CHUNKS;
        if (!pool->paths) pool->paths = (char *)os_alloc(PATH_RING);
        FileSlot *slots = (FileSlot *)os_alloc_zeroed((u32)(SLOT_COUNT * sizeof(FileSlot)));
        if (!pool->paths || !slots) {
            if (slots) os_free(slots);
            return false; // what was had is kept for the next try
        }
        for (u64 i = 0; i < SLOT_COUNT; i++) new (&slots[i]) FileSlot();
        pool->pending_count = pending;
        pool->slots = slots;
        pool->published_slots.store(slots, std::memory_order_release);
    }
    return pool->started > 0;
}

// The walk's side -------------------------------------------------------------------

// Where a path of `size` bytes goes in the ring of paths: after the last
// one, or at the ring's start when it would run past the end.
static u64 next_path_at(const Pool *pool, u64 size) {
    u64 at = pool->path_head;
    return at % PATH_RING + size > PATH_RING ? at + PATH_RING - at % PATH_RING : at;
}

// Whether the next slot and its path are free: every file that used them
// has been handed over.
static bool ring_has_room(const Pool *pool, u64 sequence, u64 path_size) {
    u64 turn = pool->turn.load(std::memory_order_acquire);
    if (sequence - turn >= SLOT_COUNT) return false;
    u64 oldest = turn < sequence ? pool->slots[turn % SLOT_COUNT].path_at : pool->path_head;
    return next_path_at(pool, path_size) + path_size - oldest <= PATH_RING;
}

static bool fill_slot(void *context, Str folder, Str name, u64 size, bool ignored) {
    Pool *pool = (Pool *)context;
    u64 sequence = pool->filled.load(std::memory_order_relaxed);
    u64 name_at = folder.size + path_separator_size(folder);
    u64 path_size = name_at + name.size;
    if (path_size >= FILE_PATH_CAPACITY) return true;
    while (!ring_has_room(pool, sequence, path_size) && !stopped(pool)) {
        if (list_ahead(&pool->ahead)) continue;
        // Until the turn has gone half the way to the walk.
        u64 turn = pool->turn.load(std::memory_order_acquire);
        pool->walk_waits_for.store(turn + 1 + (sequence - turn) / 2, std::memory_order_seq_cst);
        signal_wait(&pool->turn_passed, [&] {
            return pool->turn.load(std::memory_order_seq_cst) >= pool->walk_waits_for.load(std::memory_order_relaxed) ||
                   stopped(pool);
        });
    }
    if (stopped(pool)) return false;
    FileSlot *slot = &pool->slots[sequence % SLOT_COUNT];
    slot->path_at = next_path_at(pool, path_size);
    char *path = pool->paths + slot->path_at % PATH_RING;
    memcpy(path, folder.data, folder.size);
    if (name_at > folder.size) path[folder.size] = '/';
    memcpy(path + name_at, name.data, name.size);
    pool->path_head = slot->path_at + path_size;
    slot->path_size = (u32)path_size;
    slot->folder_size = (u32)folder.size;
    slot->name_at = (u32)name_at;
    slot->pending = slot->pending_last = nullptr;
    slot->listed_size = size;
    slot->ignored = ignored;
    slot->opened = false;
    slot->skipped = SKIP_REASONS;
    slot->direct = false;
    slot->done.store(0, std::memory_order_relaxed);
    pool->filled.store(sequence + 1, std::memory_order_seq_cst);
    u64 waiting = sequence + 1 - pool->claimed.load(std::memory_order_seq_cst);
    if (pool->idle.sleepers.load(std::memory_order_seq_cst) &&
        waiting > pool->looking.load(std::memory_order_seq_cst) + pool->waking.load(std::memory_order_seq_cst)) {
        pool->waking.fetch_add(1, std::memory_order_seq_cst);
        signal_notify_one(&pool->idle);
    }
    return true;
}

static void wake_every_slot(Pool *pool) {
    FileSlot *slots = pool->published_slots.load(std::memory_order_acquire);
    for (u64 i = 0; slots && i < SLOT_COUNT; i++) signal_notify(&slots[i].wake);
    signal_notify(&pool->idle);
}

static void start_job(Pool *pool, const SearchTask &task, u32 threads) {
    pool->task = &task;
    pool->filled.store(0, std::memory_order_relaxed);
    pool->walk_ended.store(0, std::memory_order_relaxed);
    pool->claimed.store(0, std::memory_order_relaxed);
    pool->turn.store(0, std::memory_order_relaxed);
    pool->walk_waits_for.store(0, std::memory_order_relaxed);
    pool->waking.store(0, std::memory_order_relaxed);
    pool->participants.store(threads, std::memory_order_relaxed);
    pool->remaining.store(threads, std::memory_order_relaxed);
    pool->ahead.stop = task.stop;
    pool->ahead.idle = &pool->idle;
    pool->ahead.queued_count.store(0, std::memory_order_relaxed);
    pool->path_head = 0;
    reset_pending(pool);
    pool->job_epoch.fetch_add(1, std::memory_order_release);
    signal_notify(&pool->job_started);
}

static void wait_for_job_end(Pool *pool) {
    signal_wait(&pool->job_ended, [&] { return pool->remaining.load(std::memory_order_acquire) == 0; });
}

static void search_in_pool(Pool *pool, const SearchTask &task, Walk *walk, u32 threads) {
    pool->work = nullptr;
    start_job(pool, task, threads);
    walk->visit = fill_slot;
    walk->visit_context = pool;
    walk->ahead = &pool->ahead;
    walk_tree(walk, task.top, task.options);
    pool->walk_ended.store(1, std::memory_order_release);
    wake_every_slot(pool);
    wait_for_job_end(pool);
}

// One thread alone ---------------------------------------------------------------

struct InlineSearch {
    const SearchTask *task;
    Scanner *scanner;
    RowBuffer *rows;
    FilePath path;
};

static void inline_file(void *context, Str folder, Str name) {
    const SearchOutput &output = ((InlineSearch *)context)->task->output;
    output.file(output.context, folder, name);
}

static void inline_row(void *context, const FoundRow &row) {
    InlineSearch *search = (InlineSearch *)context;
    const SearchOutput &output = search->task->output;
    if (search->rows->used + ROW_BYTES_LIMIT > DIRECT_ROWS) flush_rows(output, search->rows);
    add_row(output, file_path_folder(search->path), file_path_name(search->path), row, search->rows->bytes,
            &search->rows->used);
}

static void inline_skipped(void *context, SkipReason reason) {
    const SearchOutput &output = ((InlineSearch *)context)->task->output;
    output.skipped(output.context, reason);
}

static bool scan_in_walk(void *context, Str folder, Str name, u64 size, bool ignored) {
    InlineSearch *search = (InlineSearch *)context;
    if (ignored) inline_skipped(search, SKIPPED_IGNORED);
    if (ignored || !file_path_set(&search->path, folder, name)) return true;
    scan_file(search->scanner, *search->task, search->path, size, FileSink{search, inline_file, inline_row, inline_skipped});
    flush_rows(search->task->output, search->rows);
    return true;
}

// The scanning threads live as long as the process, like the worker; one
// search runs at a time.
static Pool search_pool;
static Scanner walk_scanner;
static RowBuffer walk_rows;

void search_wake_scanning_threads() {
    wake_every_slot(&search_pool);
    signal_notify(&search_pool.turn_passed);
}

u32 search_thread_count(const SearchOptions &options) {
    u32 threads = options.threads ? options.threads : os_usable_cores();
    return threads > MAX_THREADS ? MAX_THREADS : threads;
}

void search_on_scanning_threads(const SearchTask &task, void (*work)(void *context, Scanner *scanner), void *context) {
    u32 threads = search_thread_count(task.options);
    if (threads > 1 && pool_grow(&search_pool, threads)) {
        search_pool.work = work;
        search_pool.work_context = context;
        start_job(&search_pool, task, threads < search_pool.started ? threads : search_pool.started);
        wait_for_job_end(&search_pool);
    } else {
        if (scanner_prepare(&walk_scanner, READ_BLOCK, task.matcher)) work(context, &walk_scanner);
        scanner_finish(&walk_scanner);
    }
}

void search_tree(const SearchTask &task, Arena *walk_arena) {
    u32 threads = search_thread_count(task.options);
    Walk walk = {walk_arena, task.stop};
    if (threads > 1 && pool_grow(&search_pool, threads)) {
        search_in_pool(&search_pool, task, &walk, threads < search_pool.started ? threads : search_pool.started);
    } else {
        if (!walk_rows.bytes) walk_rows.bytes = (char *)os_alloc(DIRECT_ROWS);
        if (walk_rows.bytes && scanner_prepare(&walk_scanner, READ_BLOCK, task.matcher)) {
            InlineSearch search = {&task, &walk_scanner, &walk_rows};
            walk.visit = scan_in_walk;
            walk.visit_context = &search;
            walk_tree(&walk, task.top, task.options);
        }
        scanner_finish(&walk_scanner);
    }
    walk_release(&walk);
}
