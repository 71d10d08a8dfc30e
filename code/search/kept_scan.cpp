// Searching a tree kept in memory.
//
// The calling thread first chooses the files as the walk of the disk would
// (the same ignore rules, read where the walk reads them, and file filter)
// into an array in walk order, cut into chunks of about the same work. The
// scanning threads claim chunks in order; a chunk's findings wait in one of
// a ring of buffers until every earlier chunk's have been handed over, and
// from then on are handed over file by file, or whenever the buffer fills.
// Finishing a chunk passes the turn on, handing over the waiting findings of
// the following chunks already done.
#include "search/kept_scan.h"

#include <cstring>
#include <new>

#include "platform/os.h"
#include "search/signal.h"

void list_folder_entries(void *context, Str folder, ListedEntry found, void *found_context) {
    (void)context;
    struct Forward {
        ListedEntry found;
        void *context;
    } forward = {found, found_context};
    os_list_folder(folder,
                   [](void *context, Str, Str name, u64, u8 kind) {
                       Forward *forward = (Forward *)context;
                       if (kind != OS_ENTRY_OTHER || ignore_mark_of(name)) forward->found(forward->context, name, kind);
                       return true;
                   },
                   &forward);
}

bool search_narrows(Str previous_query, const SearchOptions &previous, Str query, const SearchOptions &options) {
    const MatchOptions &a = previous.match, &b = options.match;
    bool same = previous.max_file_size == options.max_file_size && a.ignore_case == b.ignore_case &&
                a.whole_word == b.whole_word && a.regex == b.regex && previous.use_ignore_files == options.use_ignore_files &&
                previous.skip_binary_files == options.skip_binary_files &&
                str_equal(previous.file_filter, options.file_filter) && previous.rows_as_printed == options.rows_as_printed;
    if (!same || b.regex || b.whole_word || previous_query.size == 0 || previous_query.size > query.size) return false;
    for (u64 at = 0; at + previous_query.size <= query.size; at++) {
        if (memcmp(query.data + at, previous_query.data, previous_query.size) == 0) return true;
    }
    return false;
}

// Choosing the files ---------------------------------------------------------------

struct KeptFile {
    u32 entry;  // in the tree
    u32 folder; // in the search's folders
    bool ignored; // a file or folder left out: only counted
};

static const u8 SEARCH_MARKS = CACHED_SEARCHED | CACHED_MATCHED | CACHED_BINARY;

struct Choosing {
    KeptSearch *search;
    CachedTree *tree;
    Walk *walk;
};

static u32 next_sibling(const CachedTree *tree, u32 entry) {
    const CachedEntry &at = tree->entries[entry];
    return at.flags & CACHED_FOLDER ? at.end : entry + 1;
}

static Str join_path(Arena *arena, Str folder, Str name) {
    Str parts[] = {folder, Str{path_separator_size(folder), (char *)"/"}, name, Str{0, nullptr}};
    return str_join(arena, parts);
}

static void add_file(Choosing *choosing, u32 entry, u32 folder, bool ignored) {
    KeptFile file = {entry, folder, ignored};
    array_push(&choosing->search->files, sizeof(KeptFile), &file);
}

// Nothing below a folder left out is searched now, so nothing there counts
// as searched for a search that narrows this one.
static void clear_marks_below(CachedTree *tree, u32 folder) {
    for (u32 i = folder + 1; i < tree->entries[folder].end; i++) tree->entries[i].flags &= (u8)~SEARCH_MARKS;
}

// A folder's files, then its subfolders, as walk_folder takes them.
static void choose_in_folder(Choosing *choosing, u32 folder, Str path, const FolderSelection *above,
                             bool filter_included) {
    CachedTree *tree = choosing->tree;
    Walk *walk = choosing->walk;
    if (walk->stop->load(std::memory_order_acquire)) return;
    u32 end = tree->entries[folder].end;
    u8 marks = tree->entries[folder].other_marks;
    for (u32 child = folder + 1; child < end; child = next_sibling(tree, child)) {
        marks |= ignore_mark_of(tree->entries[child].name);
    }
    FolderSelection here = walk_folder_selection(walk, path, above, filter_included, marks);
    u32 folder_at = (u32)choosing->search->folders.count;
    array_push(&choosing->search->folders, sizeof(Str), &path);
    const FolderSelection *outer = walk->selection;
    walk->selection = &here;
    bool included;
    for (u32 child = folder + 1; child < end; child = next_sibling(tree, child)) {
        CachedEntry *file = &tree->entries[child];
        if (file->flags & CACHED_FOLDER) continue;
        bool fits = file_path_set(&walk->judged, path, file->name);
        bool ignored = fits && walk_left_out(walk, Str{walk->judged.size, walk->judged.text}, file->name, false, &included);
        if (fits) add_file(choosing, child, folder_at, ignored);
        if (!fits || ignored) file->flags &= (u8)~SEARCH_MARKS;
    }
    for (u32 child = folder + 1; child < end; child = next_sibling(tree, child)) {
        const CachedEntry &subfolder = tree->entries[child];
        if (!(subfolder.flags & CACHED_FOLDER)) continue;
        Str subfolder_path = join_path(&choosing->search->paths, path, subfolder.name);
        if (!subfolder_path.data) continue;
        if (walk_left_out(walk, subfolder_path, subfolder.name, true, &included)) {
            if (subfolder_path.size < FILE_PATH_CAPACITY) add_file(choosing, child, folder_at, true);
            clear_marks_below(tree, child);
        } else {
            choose_in_folder(choosing, child, subfolder_path, &here, included);
        }
    }
    walk->selection = outer;
}

// Chunks of about the same work: the bytes to scan, and a cost for each
// file, larger for one read from the disk. A search that narrows the last
// one passes over most files at the cost of handing them over.
static const u64 CHUNK_WORK = 512 * 1024;
static const u32 CHUNK_FILES = 256;
static const u64 KEPT_FILE_WORK = 2048;
static const u64 DISK_FILE_WORK = 64 * 1024;

// Searched before without a match, or passed over as binary, and unchanged
// since: a search that narrows that one finds the same.
static bool found_again(const CachedEntry &entry) {
    u8 marks = entry.flags & SEARCH_MARKS;
    return (marks == CACHED_SEARCHED || marks == CACHED_BINARY) && entry.contents.data;
}

static u64 file_work(const CachedEntry &entry, bool narrow) {
    if (narrow && found_again(entry)) return KEPT_FILE_WORK;
    return entry.contents.data ? entry.contents.size + KEPT_FILE_WORK : entry.stat.size + DISK_FILE_WORK;
}

static void cut_chunks(KeptSearch *search, const CachedTree *tree, bool narrow) {
    search->chunks.count = 0;
    u64 work = 0;
    u32 files = 0;
    for (u32 i = 0; i < (u32)search->files.count; i++) {
        if (files == 0) array_push(&search->chunks, sizeof(u32), &i);
        const KeptFile *file = array_at<KeptFile>(search->files, i);
        if (!file->ignored) work += file_work(tree->entries[file->entry], narrow);
        if (++files == CHUNK_FILES || work >= CHUNK_WORK) work = files = 0;
    }
}

// Handing findings over in walk order --------------------------------------------------

// A ring place's room for findings at first (the largest record fits), and
// as it may grow while its chunk waits for its turn (a chunk dense with
// rows), as long as the places together have grown by less than a limit.
static const u64 FINDINGS_FIRST = 8 * 1024;
static const u64 FINDINGS_LIMIT = 4 * 1024 * 1024;
static const u64 RING_GROWTH_LIMIT = 64 * 1024 * 1024;
static_assert(FINDINGS_FIRST >= 1 + sizeof(u32) + ROW_BYTES_LIMIT, "a place holds any record");
static const u64 NO_ROWS = ~0ull;

// One ring place: the findings of the chunk it holds, kept until its turn,
// as a stream of FOUND_ records. Its threads sleep on `passed`, notified
// when its chunk's turn comes and when it is handed over, so that a passing
// turn wakes only those it concerns.
struct ChunkFindings {
    u8 *bytes;
    u64 used, capacity;
    u64 rows_at; // where the last record starts when it holds rows, else NO_ROWS
    // The chunk + 1 once it is done and its findings wait here; 0 while it
    // is scanned and once they are handed over. The chunk's own number, so
    // that a thread that looks late finds no later chunk's findings.
    std::atomic<u64> done;
    Signal passed;
};

// FOUND_ROWS: a u32 size, then rows as the output's format_row made them,
// on the scanning thread; the rows of one file that follow each other share
// one record.
enum : u8 { FOUND_FILE, FOUND_SKIPPED, FOUND_ROWS };

struct KeptRun {
    const SearchTask *task;
    KeptSearch *search;
    MemoryCache *cache;
    CachedTree *tree;
    bool narrow;
    u64 chunk_count;
    u32 ring_size;
    std::atomic<u64> claimed{0}; // the next chunk a scanning thread takes
    std::atomic<u64> turn{0};    // every chunk below has been handed over
    std::atomic<u64> growth{0};  // bytes the ring places grew by
};

static bool stopped(const KeptRun *run) { return run->task->stop->load(std::memory_order_acquire) != 0; }

static ChunkFindings *findings_of(const KeptRun *run, u64 chunk) {
    return &run->search->findings[chunk % run->ring_size];
}

static const KeptFile *kept_file(const KeptRun *run, u32 file) { return array_at<KeptFile>(run->search->files, file); }

static Str kept_folder(const KeptRun *run, u32 file) { return *array_at<Str>(run->search->folders, kept_file(run, file)->folder); }
static Str kept_name(const KeptRun *run, u32 file) { return run->tree->entries[kept_file(run, file)->entry].name; }

static void output_file(const KeptRun *run, u32 file) {
    const SearchOutput &output = run->task->output;
    output.file(output.context, kept_folder(run, file), kept_name(run, file));
}

static void hand_over(const KeptRun *run, ChunkFindings *findings) {
    const SearchOutput &output = run->task->output;
    for (u64 at = 0; at < findings->used && !stopped(run);) {
        u8 kind = findings->bytes[at++];
        u32 value;
        if (kind != FOUND_SKIPPED) {
            memcpy(&value, findings->bytes + at, sizeof(value));
            at += sizeof(value);
        }
        if (kind == FOUND_FILE) {
            output_file(run, value);
        } else if (kind == FOUND_SKIPPED) {
            output.skipped(output.context, (SkipReason)findings->bytes[at++]);
        } else {
            output.rows(output.context, Str{value, (char *)findings->bytes + at});
            at += value;
        }
    }
    findings->used = 0;
    findings->rows_at = NO_ROWS;
}

// The caller has handed chunk over: the turn passes on, through every
// following chunk already done.
static void pass_turn(KeptRun *run, u64 chunk) {
    for (;;) {
        run->turn.store(chunk + 1, std::memory_order_seq_cst);
        // The place is free for the chunk a ring later, and the next chunk
        // may wait for its turn.
        signal_notify(&findings_of(run, chunk)->passed);
        signal_notify(&findings_of(run, chunk + 1)->passed);
        if (++chunk >= run->chunk_count) return;
        ChunkFindings *next = findings_of(run, chunk);
        u64 done = chunk + 1;
        if (!next->done.compare_exchange_strong(done, 0, std::memory_order_seq_cst)) return;
        hand_over(run, next);
    }
}

// Where one scanning thread's findings of its chunk go.
struct ChunkSink {
    KeptRun *run;
    u64 chunk;
    ChunkFindings *findings;
    bool direct; // the turn came: findings are handed over as they come
    u32 file;    // the file being scanned
    CachedEntry *entry;
};

static bool goes_direct(ChunkSink *sink) {
    if (sink->direct) return true;
    if (sink->run->turn.load(std::memory_order_acquire) != sink->chunk) return false;
    hand_over(sink->run, sink->findings);
    sink->direct = true;
    return true;
}

static bool grow_findings(KeptRun *run, ChunkFindings *findings, u64 needed) {
    u64 capacity = findings->capacity * 2 > needed ? findings->capacity * 2 : needed;
    if (capacity > FINDINGS_LIMIT) return false;
    u64 growth = capacity - findings->capacity;
    if (run->growth.fetch_add(growth, std::memory_order_relaxed) + growth > RING_GROWTH_LIMIT) {
        run->growth.fetch_sub(growth, std::memory_order_relaxed);
        return false;
    }
    u8 *bytes = (u8 *)os_alloc((u32)capacity);
    if (!bytes) return false;
    memcpy(bytes, findings->bytes, findings->used);
    os_free(findings->bytes);
    findings->bytes = bytes;
    findings->capacity = capacity;
    return true;
}

// Room for a record of the given size; false when stopped. A chunk whose
// turn came hands its findings over to make room; one still waiting for its
// turn grows its room, and once that is at its limit, waits.
static bool make_room(ChunkSink *sink, u64 bytes) {
    KeptRun *run = sink->run;
    ChunkFindings *findings = sink->findings;
    bool direct = goes_direct(sink);
    if (findings->used + bytes <= findings->capacity) return !stopped(run);
    if (direct) {
        hand_over(run, findings);
        return !stopped(run);
    }
    if (grow_findings(run, findings, findings->used + bytes)) return true;
    signal_wait(&findings->passed,
                [&] { return run->turn.load(std::memory_order_acquire) == sink->chunk || stopped(run); });
    return goes_direct(sink) && !stopped(run);
}

static void record(ChunkSink *sink, u8 kind, const void *bytes, u64 size) {
    ChunkFindings *findings = sink->findings;
    findings->bytes[findings->used++] = kind;
    memcpy(findings->bytes + findings->used, bytes, size);
    findings->used += size;
    findings->rows_at = NO_ROWS;
}

static void sink_file(void *context, Str folder, Str name) {
    (void)folder;
    (void)name;
    ChunkSink *sink = (ChunkSink *)context;
    sink->entry->flags |= CACHED_SEARCHED;
    // Once the turn came, the rows of each file show without waiting for
    // the end of the chunk.
    if (sink->direct && sink->findings->used) hand_over(sink->run, sink->findings);
    if (make_room(sink, 1 + sizeof(u32))) record(sink, FOUND_FILE, &sink->file, sizeof(u32));
}

static void sink_skipped(void *context, SkipReason reason) {
    ChunkSink *sink = (ChunkSink *)context;
    if (reason == SKIPPED_BINARY) sink->entry->flags |= CACHED_BINARY;
    u8 byte = (u8)reason;
    if (make_room(sink, 2)) record(sink, FOUND_SKIPPED, &byte, 1);
}

static void sink_row(void *context, const FoundRow &row) {
    ChunkSink *sink = (ChunkSink *)context;
    sink->entry->flags |= CACHED_MATCHED;
    if (!make_room(sink, 1 + sizeof(u32) + ROW_BYTES_LIMIT)) return;
    KeptRun *run = sink->run;
    const SearchOutput &output = run->task->output;
    ChunkFindings *findings = sink->findings;
    if (findings->rows_at == NO_ROWS) {
        findings->rows_at = findings->used;
        findings->bytes[findings->used] = FOUND_ROWS;
        findings->used += 1 + sizeof(u32);
    }
    Str folder = kept_folder(run, sink->file), name = kept_name(run, sink->file);
    u64 made = output.format_row(output.context, folder, name, row, (char *)findings->bytes + findings->used);
    findings->used += made;
    u32 size = (u32)(findings->used - findings->rows_at - 1 - sizeof(u32));
    memcpy(findings->bytes + findings->rows_at + 1, &size, sizeof(size));
}

// Scanning ------------------------------------------------------------------------------

// Contents in memory scanned as scan_file scans the file: the same limit and
// binary test, then block by block, each block what a read would give.
static void scan_contents(Scanner *scanner, const SearchTask &task, const FilePath &path, Str contents,
                          const FileSink &sink) {
    u64 limit = task.options.max_file_size;
    if (limit && contents.size > limit) {
        sink.skipped(sink.context, SKIPPED_TOO_LARGE);
        return;
    }
    u64 first = contents.size < scanner->block ? contents.size : scanner->block;
    if (task.options.skip_binary_files && looks_binary(Str{first, contents.data})) {
        sink.skipped(sink.context, SKIPPED_BINARY);
        return;
    }
    sink.file(sink.context, file_path_folder(path), file_path_name(path));
    BlockScan scan;
    block_scan_begin(&scan, scanner->keep_limit, task.options.rows_as_printed);
    u64 kept = 0;
    for (u64 at = 0;;) {
        u64 got = contents.size - at < scanner->block ? contents.size - at : scanner->block;
        bool last = got < scanner->block;
        kept = block_scan(&scan, task.matcher, scanner->scratch, Str{kept + got, contents.data + at - kept}, last,
                          hand_row_to_sink, (void *)&sink);
        if (last || task.stop->load(std::memory_order_acquire)) break;
        at += got;
    }
}

// A file of the tree read whole to be kept, stat'ed before so that a change
// during the read shows in the next search: its contents, or null data when
// it is no file (*listed_size 0), is larger than the limit, cannot be read
// or finds no room in the budget (then what keeping it would cost is added
// to the tree's missed_bytes).
static Str read_to_keep(MemoryCache *cache, CachedTree *tree, u32 index, Str at, u64 limit, u64 *listed_size) {
    OsFileStat stat;
    *listed_size = 0;
    if (!os_file_stat(at, &stat) || stat.is_folder) return Str{};
    *listed_size = stat.size;
    if (limit && stat.size > limit) return Str{};
    if (!cache_has_room(cache, stat.size)) {
        tree->missed_bytes.fetch_add(cache_contents_cost(stat.size), std::memory_order_relaxed);
        return Str{};
    }
    Str contents = os_read_file_up_to(at, limit);
    if (contents.data) tree->entries[index].stat = stat;
    return contents;
}

static void keep_or_free(MemoryCache *cache, CachedTree *tree, u32 index, Str *contents) {
    if (!cache_keep_contents(cache, tree, index, *contents)) os_free_file(contents);
}

// A file of the tree: from its kept contents; else read whole and kept; else
// as scan_file reads it.
static void scan_kept_file(KeptRun *run, Scanner *scanner, FilePath *path, const FileSink &sink, u32 index) {
    CachedEntry *entry = &run->tree->entries[index];
    const SearchTask &task = *run->task;
    if (entry->contents.data) {
        scan_contents(scanner, task, *path, entry->contents, sink);
        return;
    }
    Str at = {path->size, path->text};
    u64 listed_size;
    Str contents = read_to_keep(run->cache, run->tree, index, at, task.options.max_file_size, &listed_size);
    if (contents.data) {
        scan_contents(scanner, task, *path, contents, sink);
        keep_or_free(run->cache, run->tree, index, &contents);
        return;
    }
    scan_file(scanner, task, *path, listed_size, sink);
}

static void scan_chunk(KeptRun *run, Scanner *scanner, ChunkSink *sink) {
    const Array &chunks = run->search->chunks;
    u32 first = *array_at<u32>(chunks, sink->chunk);
    u32 end = sink->chunk + 1 < chunks.count ? *array_at<u32>(chunks, sink->chunk + 1) : (u32)run->search->files.count;
    FileSink output = {sink, sink_file, sink_row, sink_skipped};
    FilePath path;
    for (u32 i = first; i < end && !stopped(run); i++) {
        const KeptFile *file = kept_file(run, i);
        CachedEntry *entry = &run->tree->entries[file->entry];
        sink->file = i;
        sink->entry = entry;
        if (file->ignored) {
            sink_skipped(sink, SKIPPED_IGNORED);
            continue;
        }
        if (run->narrow && found_again(*entry)) {
            if (entry->flags & CACHED_BINARY) sink_skipped(sink, SKIPPED_BINARY);
            else sink_file(sink, Str{}, Str{});
            continue;
        }
        entry->flags &= (u8)~SEARCH_MARKS;
        file_path_set(&path, *array_at<Str>(run->search->folders, file->folder), entry->name);
        scan_kept_file(run, scanner, &path, output, file->entry);
    }
}

static void finish_chunk(ChunkSink *sink) {
    KeptRun *run = sink->run;
    if (sink->direct) {
        hand_over(run, sink->findings);
    } else {
        sink->findings->done.store(sink->chunk + 1, std::memory_order_seq_cst);
        if (run->turn.load(std::memory_order_seq_cst) != sink->chunk) return;
        u64 done = sink->chunk + 1;
        if (!sink->findings->done.compare_exchange_strong(done, 0, std::memory_order_seq_cst)) return;
        hand_over(run, sink->findings);
    }
    pass_turn(run, sink->chunk);
}

// A stop raised while threads sleep: the thread whose chunk has the turn
// never sleeps, so it sees the stop and wakes the others on its way out.
static void wake_every_place(KeptRun *run) {
    for (u32 i = 0; i < run->ring_size; i++) signal_notify(&run->search->findings[i].passed);
}

static void scan_chunks(void *context, Scanner *scanner) {
    KeptRun *run = (KeptRun *)context;
    for (;;) {
        u64 chunk = run->claimed.fetch_add(1, std::memory_order_relaxed);
        if (chunk >= run->chunk_count) return;
        ChunkSink sink = {run, chunk, findings_of(run, chunk), false, 0, nullptr};
        // The chunk's ring place is free once the turn is within the ring.
        signal_wait(&sink.findings->passed, [&] {
            return run->turn.load(std::memory_order_acquire) + run->ring_size > chunk || stopped(run);
        });
        if (!stopped(run)) {
            sink.findings->used = 0;
            sink.findings->rows_at = NO_ROWS;
            scan_chunk(run, scanner, &sink);
        }
        if (stopped(run)) {
            wake_every_place(run);
            return;
        }
        finish_chunk(&sink);
    }
}

// The ring: places enough that a chunk slow to scan (a large file) holds no
// thread up while the others scan the chunks after it.
static const u32 RING_PER_THREAD = 32;

static bool ready_ring(KeptSearch *search, u32 places) {
    if (search->findings_count >= places) return true;
    search->ring_growth = 0;
    for (u32 i = 0; i < search->findings_count; i++) os_free(search->findings[i].bytes);
    if (search->findings) os_free(search->findings);
    search->findings_count = 0;
    search->findings = (ChunkFindings *)os_alloc_zeroed(places * (u32)sizeof(ChunkFindings));
    if (!search->findings) return false;
    for (u32 i = 0; i < places; i++) {
        ChunkFindings *findings = new (&search->findings[i]) ChunkFindings();
        findings->bytes = (u8 *)os_alloc(FINDINGS_FIRST);
        if (!findings->bytes) break;
        findings->capacity = FINDINGS_FIRST;
        search->findings_count = i + 1;
    }
    return search->findings_count == places;
}

// After a search, the places that grew keep their room for the next one (a
// query typed on finds much what the last one found) while together they
// have grown by at most RING_KEPT_GROWTH; the others give it back.
static const u64 RING_KEPT_GROWTH = 16 * 1024 * 1024;

static void shrink_ring(KeptSearch *search) {
    search->ring_growth = 0;
    for (u32 i = 0; i < search->findings_count; i++) {
        ChunkFindings *findings = &search->findings[i];
        u64 growth = findings->capacity - FINDINGS_FIRST;
        if (search->ring_growth + growth <= RING_KEPT_GROWTH) {
            search->ring_growth += growth;
            continue;
        }
        u8 *bytes = (u8 *)os_alloc(FINDINGS_FIRST);
        if (!bytes) {
            search->ring_growth += growth;
            continue;
        }
        os_free(findings->bytes);
        findings->bytes = bytes;
        findings->capacity = FINDINGS_FIRST;
    }
}

// Filling -------------------------------------------------------------------------------
// Ahead of the next search, the files a search would choose are read into
// memory on the scanning threads, a few at a time, until the stop.

struct KeptFill {
    const SearchTask *task;
    KeptSearch *search;
    MemoryCache *cache;
    CachedTree *tree;
    std::atomic<u32> claimed{0};
};

static const u32 FILL_FILES = 64;

static void fill_files(void *context, Scanner *) {
    KeptFill *fill = (KeptFill *)context;
    const KeptSearch &search = *fill->search;
    u32 count = (u32)search.files.count;
    FilePath path;
    for (;;) {
        u32 first = fill->claimed.fetch_add(FILL_FILES, std::memory_order_relaxed);
        for (u32 i = first; i < count && i < first + FILL_FILES; i++) {
            if (fill->task->stop->load(std::memory_order_acquire)) return;
            const KeptFile *file = array_at<KeptFile>(search.files, i);
            const CachedEntry &entry = fill->tree->entries[file->entry];
            if (file->ignored || entry.contents.data) continue;
            if (!file_path_set(&path, *array_at<Str>(search.folders, file->folder), entry.name)) continue;
            u64 listed_size;
            Str contents = read_to_keep(fill->cache, fill->tree, file->entry, Str{path.size, path.text},
                                        fill->task->options.max_file_size, &listed_size);
            if (contents.data) keep_or_free(fill->cache, fill->tree, file->entry, &contents);
        }
        if (first >= count) return;
    }
}

static bool choice_holds(const KeptSearch &search, const SearchTask &task, const CachedTree *tree) {
    return search.chosen_tree == tree && search.chosen_born == tree->born && search.chosen_edits == tree->edits &&
           search.chosen_with_ignore_files == task.options.use_ignore_files &&
           str_equal(str_of(search.chosen_filter), task.options.file_filter) && ignore_probes_unchanged(search.probes);
}

static void choose_files(KeptSearch *search, const SearchTask &task, CachedTree *tree, Arena *walk_arena) {
    search->chosen_tree = nullptr;
    search->files.count = search->folders.count = search->probes.list.count = 0;
    arena_reset(&search->paths);
    Walk walk = {walk_arena, task.stop};
    walk_begin(&walk, task.top, task.options);
    walk.ignore_files.probes = &search->probes;
    Choosing choosing = {search, tree, &walk};
    Str top = str_copy(&search->paths, task.top);
    if (tree->count && top.data) choose_in_folder(&choosing, 0, top, nullptr, false);
    walk_release(&walk);
    if (!top.data || task.stop->load(std::memory_order_acquire)) return;
    search->chosen_tree = tree;
    search->chosen_born = tree->born;
    search->chosen_edits = tree->edits;
    search->chosen_with_ignore_files = task.options.use_ignore_files;
    strbuf_set(&search->chosen_filter, task.options.file_filter);
}

// The files a search of the tree would choose.
static void ready_choice(KeptSearch *search, const SearchTask &task, CachedTree *tree, Arena *walk_arena) {
    if (!search->files.data) {
        search->files = array_create(sizeof(KeptFile), 4096);
        search->folders = array_create(sizeof(Str), 512);
        search->chunks = array_create(sizeof(u32), 512);
        search->paths = arena_create(64 * 1024);
        search->probes = IgnoreProbes{&search->paths, array_create(sizeof(IgnoreProbe), 16)};
    }
    if (!choice_holds(*search, task, tree)) choose_files(search, task, tree, walk_arena);
}

void fill_kept_tree(KeptSearch *search, const SearchTask &task, MemoryCache *cache, CachedTree *tree,
                    Arena *walk_arena) {
    ready_choice(search, task, tree, walk_arena);
    if (task.stop->load(std::memory_order_acquire)) return;
    KeptFill fill;
    fill.task = &task;
    fill.search = search;
    fill.cache = cache;
    fill.tree = tree;
    search_on_scanning_threads(task, fill_files, &fill);
}

void search_kept_tree(KeptSearch *search, const SearchTask &task, MemoryCache *cache, CachedTree *tree, bool narrow,
                      Arena *walk_arena) {
    ready_choice(search, task, tree, walk_arena);
    cut_chunks(search, tree, narrow);
    u32 places = search_thread_count(task.options) * RING_PER_THREAD;
    if (task.stop->load(std::memory_order_acquire) || !ready_ring(search, places)) return;
    KeptRun run;
    run.task = &task;
    run.search = search;
    run.cache = cache;
    run.tree = tree;
    run.narrow = narrow;
    run.chunk_count = search->chunks.count;
    run.ring_size = places;
    run.growth.store(search->ring_growth, std::memory_order_relaxed);
    for (u32 i = 0; i < places; i++) {
        search->findings[i].done.store(0, std::memory_order_relaxed);
        search->findings[i].rows_at = NO_ROWS;
    }
    search_on_scanning_threads(task, scan_chunks, &run);
    shrink_ring(search);
}
