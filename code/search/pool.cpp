// search_tree: the walk on the calling thread, the reading and scanning of
// files on a pool of scanning threads, and the hand-over of their findings
// in walk order.
//
// The walk fills a ring of file slots in walk order and the scanning threads
// take the slots in the same order. The slot whose turn it is (every earlier
// file has been handed over) hands its findings straight to the output; the
// others keep theirs in the slot's pending buffer, and a thread whose buffer
// fills waits for its turn. Finishing a file passes the turn on, handing
// over the pending findings of following files that are already done. The
// ring bounds how far the walk runs ahead, and so the memory of findings
// waiting for their turn.
#include <cstring>
#include <new>

#include "platform/os.h"
#include "search/signal.h"
#include "search/walk.h"

static const u64 READ_BLOCK = 1 << 20;
static const u64 SLOTS_PER_THREAD = 8;
static const u64 PENDING_CAPACITY = 64 * 1024;
static const u32 MAX_THREADS = 256;
static const u64 MAX_SLOTS = 1024;

// A lock for the passing of the turn, held only for a few loads and stores.
struct TurnLock {
    std::atomic<u32> state{0}; // 0 free, 1 held, 2 held with sleepers
};

static void turn_lock(TurnLock *lock) {
    u32 expected = 0;
    if (lock->state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) return;
    if (expected != 2) expected = lock->state.exchange(2, std::memory_order_acquire);
    while (expected != 0) {
        os_wait_word(&lock->state, 2, OS_WAIT_FOREVER);
        expected = lock->state.exchange(2, std::memory_order_acquire);
    }
}

static void turn_unlock(TurnLock *lock) {
    if (lock->state.exchange(0, std::memory_order_release) == 2) os_wake_word(&lock->state);
}

struct FileSlot {
    FilePath path;
    // Findings kept until the turn comes: whether the file was opened, then
    // each row as a PendingRow followed by its line's bytes.
    u8 *pending;
    u64 pending_used;
    u64 listed_size;
    bool ignored; // by the walk: only counted
    bool opened;
    u8 skipped; // a SkipReason, or SKIP_REASONS
    bool direct;           // the turn came: findings go straight to the output
    std::atomic<u8> done;  // under the turn lock
    // The thread that took the slot sleeps here until the walk fills it, and
    // with a full pending buffer until its turn comes.
    Signal wake;
};

struct PendingRow {
    u64 row, column, byte, match_size, window_size, window_start;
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
    FileSlot *slots;
    u64 slot_count;
    std::atomic<FileSlot *> published_slots{nullptr}; // slots, for other threads
    std::atomic<u64> filled{0};  // slots below are filled, in walk order
    std::atomic<u8> walk_ended{0};
    std::atomic<u64> claimed{0}; // the next slot a scanning thread takes
    std::atomic<u64> turn{0};    // every slot below has been handed over
    TurnLock turn_lock;
    // The walk, when the ring is full, sleeps until the turn reaches
    // walk_waits_for: half the ring, so that it wakes once per many files.
    std::atomic<u64> walk_waits_for{0};
    Signal turn_passed;

    // A job that hands out its own files instead of the slots: run on each
    // participating thread. Its threads may sleep on work_wake, which every
    // request notifies.
    void (*work)(void *context, Scanner *scanner);
    void *work_context;
    Signal work_wake;
};

struct ScanningThread {
    Pool *pool;
    u32 index;
    u32 seen_epoch; // the last job it looked at
    Scanner scanner;
};

static bool stopped(const Pool *pool) { return pool->task->stop->load(std::memory_order_acquire) != 0; }

// Handing findings over -----------------------------------------------------------

static void hand_over_pending(const Pool *pool, FileSlot *slot) {
    const SearchOutput &output = pool->task->output;
    if (slot->skipped != SKIP_REASONS) output.skipped(output.context, (SkipReason)slot->skipped);
    if (slot->opened) output.file(output.context, file_path_folder(slot->path), file_path_name(slot->path));
    for (u64 at = 0; at < slot->pending_used;) {
        PendingRow row;
        memcpy(&row, slot->pending + at, sizeof(row));
        at += sizeof(row);
        Str window = {row.window_size, (char *)slot->pending + at};
        output.row(output.context, FoundRow{row.row, row.column, row.byte, row.match_size, window, row.window_start});
        at += row.window_size;
    }
    slot->pending_used = 0;
    slot->opened = false;
    slot->skipped = SKIP_REASONS;
}

// The caller holds the turn of the done slot `sequence`: hands it over and
// passes the turn on, through every following slot that is already done.
static void pass_turn(Pool *pool, u64 sequence) {
    for (;;) {
        FileSlot *slot = &pool->slots[sequence % pool->slot_count];
        if (!slot->direct && !stopped(pool)) hand_over_pending(pool, slot);
        u64 next = sequence + 1;
        turn_lock(&pool->turn_lock);
        pool->turn.store(next, std::memory_order_release);
        FileSlot *following = &pool->slots[next % pool->slot_count];
        bool next_done = pool->filled.load(std::memory_order_acquire) > next &&
                         following->done.load(std::memory_order_relaxed);
        turn_unlock(&pool->turn_lock);
        signal_notify(&following->wake);
        if (next >= pool->walk_waits_for.load(std::memory_order_seq_cst)) signal_notify(&pool->turn_passed);
        if (!next_done) return;
        sequence = next;
    }
}

struct SlotSink {
    Pool *pool;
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

static void slot_row(void *context, const FoundRow &row) {
    SlotSink *sink = (SlotSink *)context;
    Pool *pool = sink->pool;
    FileSlot *slot = sink->slot;
    u64 bytes = sizeof(PendingRow) + row.window.size;
    if (!goes_direct(sink) && slot->pending_used + bytes > PENDING_CAPACITY) {
        // Full: this file waits for its turn, and so holds back no more.
        signal_wait(&slot->wake, [&] { return has_turn(pool, sink->sequence) || stopped(pool); });
        if (!goes_direct(sink)) return;
    }
    if (slot->direct) {
        if (!stopped(pool)) pool->task->output.row(pool->task->output.context, row);
        return;
    }
    PendingRow pending = {row.row, row.column, row.byte, row.match_size, row.window.size, row.window_start};
    memcpy(slot->pending + slot->pending_used, &pending, sizeof(pending));
    memcpy(slot->pending + slot->pending_used + sizeof(pending), row.window.data, row.window.size);
    slot->pending_used += bytes;
}

// Scanning threads ----------------------------------------------------------------

static void scan_slots(ScanningThread *thread) {
    Pool *pool = thread->pool;
    for (;;) {
        u64 sequence = pool->claimed.fetch_add(1, std::memory_order_relaxed);
        FileSlot *slot = &pool->slots[sequence % pool->slot_count];
        signal_wait(&slot->wake, [&] {
            return pool->filled.load(std::memory_order_acquire) > sequence ||
                   pool->walk_ended.load(std::memory_order_acquire) || stopped(pool);
        });
        if (pool->filled.load(std::memory_order_acquire) <= sequence || stopped(pool)) return;
        SlotSink sink = {pool, slot, sequence};
        SearchOutput slot_output = {&sink, slot_file, slot_row, slot_skipped};
        if (slot->ignored) slot_skipped(&sink, SKIPPED_IGNORED);
        else scan_file(&thread->scanner, *pool->task, slot->path, slot->listed_size, slot_output);
        turn_lock(&pool->turn_lock);
        slot->done.store(1, std::memory_order_relaxed);
        bool mine = has_turn(pool, sequence);
        turn_unlock(&pool->turn_lock);
        if (mine) pass_turn(pool, sequence);
    }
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
        if (!thread) break;
        thread->pool = pool;
        thread->index = pool->started;
        thread->seen_epoch = pool->job_epoch.load(std::memory_order_acquire);
        if (!os_start_thread(scanning_thread, (u64)thread)) {
            os_free(thread);
            break;
        }
        pool->threads[pool->started++] = thread;
    }
    if (!pool->slots) {
        // Made once and never moved: a request on the interface thread wakes
        // the slots' sleepers whatever the worker does.
        u32 cores = os_usable_cores();
        u64 count = (u64)(threads > cores ? threads : cores) * SLOTS_PER_THREAD;
        if (count > MAX_SLOTS) count = MAX_SLOTS;
        FileSlot *slots = (FileSlot *)os_alloc_zeroed((u32)(count * sizeof(FileSlot)));
        if (!slots) return false;
        for (u64 i = 0; i < count; i++) {
            new (&slots[i]) FileSlot();
            slots[i].pending = (u8 *)os_alloc(PENDING_CAPACITY);
            if (!slots[i].pending) count = i;
        }
        if (count < 2) return false;
        pool->slot_count = count;
        pool->slots = slots;
        pool->published_slots.store(slots, std::memory_order_release);
    }
    return pool->started > 0;
}

// The walk's side -------------------------------------------------------------------

static bool fill_slot(void *context, Str folder, Str name, u64 size, bool ignored) {
    Pool *pool = (Pool *)context;
    u64 sequence = pool->filled.load(std::memory_order_relaxed);
    if (sequence - pool->turn.load(std::memory_order_acquire) >= pool->slot_count) {
        pool->walk_waits_for.store(sequence + 1 - pool->slot_count / 2, std::memory_order_seq_cst);
        signal_wait(&pool->turn_passed, [&] {
            return pool->turn.load(std::memory_order_seq_cst) >= pool->walk_waits_for.load(std::memory_order_relaxed) ||
                   stopped(pool);
        });
    }
    if (stopped(pool)) return false;
    FileSlot *slot = &pool->slots[sequence % pool->slot_count];
    if (!file_path_set(&slot->path, folder, name)) return true;
    slot->pending_used = 0;
    slot->listed_size = size;
    slot->ignored = ignored;
    slot->opened = false;
    slot->skipped = SKIP_REASONS;
    slot->direct = false;
    slot->done.store(0, std::memory_order_relaxed);
    pool->filled.store(sequence + 1, std::memory_order_release);
    signal_notify(&slot->wake);
    return true;
}

static void wake_every_slot(Pool *pool) {
    FileSlot *slots = pool->published_slots.load(std::memory_order_acquire);
    for (u64 i = 0; slots && i < pool->slot_count; i++) signal_notify(&slots[i].wake);
}

static void start_job(Pool *pool, const SearchTask &task, u32 threads) {
    pool->task = &task;
    pool->filled.store(0, std::memory_order_relaxed);
    pool->walk_ended.store(0, std::memory_order_relaxed);
    pool->claimed.store(0, std::memory_order_relaxed);
    pool->turn.store(0, std::memory_order_relaxed);
    pool->walk_waits_for.store(0, std::memory_order_relaxed);
    pool->participants.store(threads, std::memory_order_relaxed);
    pool->remaining.store(threads, std::memory_order_relaxed);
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
    walk_tree(walk, task.top, task.options);
    pool->walk_ended.store(1, std::memory_order_release);
    wake_every_slot(pool);
    wait_for_job_end(pool);
}

// One thread alone ---------------------------------------------------------------

struct InlineSearch {
    const SearchTask *task;
    Scanner *scanner;
    FilePath path;
};

static bool scan_in_walk(void *context, Str folder, Str name, u64 size, bool ignored) {
    InlineSearch *search = (InlineSearch *)context;
    const SearchOutput &output = search->task->output;
    if (ignored) output.skipped(output.context, SKIPPED_IGNORED);
    if (ignored || !file_path_set(&search->path, folder, name)) return true;
    scan_file(search->scanner, *search->task, search->path, size, search->task->output);
    return true;
}

// The scanning threads live as long as the process, like the worker; one
// search runs at a time.
static Pool search_pool;
static Scanner walk_scanner;

void search_wake_scanning_threads() {
    wake_every_slot(&search_pool);
    signal_notify(&search_pool.turn_passed);
    signal_notify(&search_pool.work_wake);
}

u32 search_thread_count(const SearchOptions &options) {
    u32 threads = options.threads ? options.threads : os_usable_cores();
    return threads > MAX_THREADS ? MAX_THREADS : threads;
}

Signal *scanning_threads_wake() { return &search_pool.work_wake; }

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
        if (scanner_prepare(&walk_scanner, READ_BLOCK, task.matcher)) {
            InlineSearch search = {&task, &walk_scanner};
            walk.visit = scan_in_walk;
            walk.visit_context = &search;
            walk_tree(&walk, task.top, task.options);
        }
        scanner_finish(&walk_scanner);
    }
    if (walk.ancestors.data) os_free(walk.ancestors.data);
}
