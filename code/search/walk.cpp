// The folder walk and the matching of files.
#include "search/walk.h"

#include <cstring>
#include <new>

#include "platform/os.h"

static bool stop_raised(const std::atomic<u8> *stop) { return stop->load(std::memory_order_acquire) != 0; }

bool file_path_set(FilePath *path, Str folder, Str name) {
    u64 name_at = folder.size + path_separator_size(folder);
    if (name_at + name.size >= sizeof(path->text)) return false;
    memcpy(path->text, folder.data, folder.size);
    if (name_at > folder.size) path->text[folder.size] = '/';
    memcpy(path->text + name_at, name.data, name.size);
    path->size = name_at + name.size;
    path->folder_size = folder.size;
    path->name_at = name_at;
    path->text[path->size] = 0;
    return true;
}

// Walking folders --------------------------------------------------------------

bool walk_left_out(const Walk *walk, Str path, Str name, bool is_folder, bool *included) {
    const FolderSelection *selection = walk->selection;
    *included = selection && selection->filter_included;
    if (walk->options.use_ignore_files) {
        if (ignore_mark_of(name) == IGNORE_MARK_GIT) return true;
        if (selection && ignore_path_ignored(selection->rules.level, path, is_folder)) return true;
    }
    if (walk->filter.count == 0) return false;
    u64 below = walk->top.size + path_separator_size(walk->top);
    Str relative = {path.size - below, path.data + below};
    FilterVerdict verdict = filter_verdict(walk->filter, relative, is_folder);
    if (verdict == FILTER_EXCLUDED) return true;
    if (verdict == FILTER_INCLUDED) *included = true;
    return !is_folder && walk->filter_has_plain && !*included;
}

// Listings ----------------------------------------------------------------------
// A folder's entries are gathered first and handled once its listing is
// complete, since its ignore files and its .git must be known before any
// entry is judged; each folder is still listed once, its files handled
// before its subfolders, both in listing order.

struct ListedName {
    u64 size;
    FolderListing *ahead; // a folder's listing made ahead of the walk, or null
    u32 name_size;
    u8 kind; // OS_ENTRY_FILE or OS_ENTRY_FOLDER, and for folders once judged:
};
enum : u8 {
    FOLDER_LEFT_OUT = 4, // by the ignore rules or the file filter
    FOLDER_INCLUDED = 8, // the file filter takes in everything below it
};

static bool listing_append(FolderListing *listing, const void *bytes, u64 size) {
    if (size == 0) return true;
    if (listing->used + size > listing->capacity) {
        u64 capacity = listing->capacity * 2 > listing->used + size ? listing->capacity * 2 : listing->used + size;
        if (capacity > 0xFFFFFFFFull) return false;
        char *grown = listing->bytes ? (char *)os_realloc(listing->bytes, (u32)capacity) : (char *)os_alloc((u32)capacity);
        if (!grown) return false;
        listing->bytes = grown;
        listing->capacity = capacity;
    }
    memcpy(listing->bytes + listing->used, bytes, size);
    listing->used += size;
    return true;
}

// Entries start on 8-byte boundaries, after the path.
static u64 aligned(u64 size) { return (size + 7) & ~(u64)7; }

static bool listing_pad(FolderListing *listing) {
    static const char zeros[8] = {};
    return listing_append(listing, zeros, aligned(listing->used) - listing->used);
}

static Str listing_path(const FolderListing &listing) { return Str{listing.path_size, listing.bytes}; }
static u64 first_entry(const FolderListing &listing) { return aligned(listing.path_size); }

// Each entry of a listing in turn: its header and its name.
static bool next_entry(const FolderListing &listing, u64 *at, ListedName **entry, Str *name) {
    if (*at >= listing.used) return false;
    *entry = (ListedName *)(void *)(listing.bytes + *at);
    *name = Str{(*entry)->name_size, listing.bytes + *at + sizeof(ListedName)};
    *at += aligned(sizeof(ListedName) + (*entry)->name_size);
    return true;
}

// A listing for the folder path (folder and name, or top alone) below
// above; null when memory runs out. ahead_only: only while fewer than
// LISTINGS_AHEAD are in use.
static FolderListing *listing_make(ListingStock *stock, Str folder, Str name, FolderListing *above, bool ahead_only) {
    short_lock(&stock->lock);
    FolderListing *listing = nullptr;
    if (!ahead_only || stock->in_use < LISTINGS_AHEAD) {
        listing = stock->free_listings;
        if (listing) stock->free_listings = listing->next;
        else if ((listing = (FolderListing *)os_alloc_zeroed(sizeof(FolderListing))) != nullptr) {
            new (listing) FolderListing();
            listing->made = stock->made_listings;
            stock->made_listings = listing;
        }
        if (listing) stock->in_use++;
    }
    short_unlock(&stock->lock);
    if (!listing) return nullptr;
    listing->above = above;
    listing->used = 0;
    listing->marks = 0;
    listing->found = listing->enterable = false;
    Str separator = {name.data ? path_separator_size(folder) : 0, (char *)"/"};
    bool made = listing_append(listing, folder.data, folder.size) &&
                listing_append(listing, separator.data, separator.size) && listing_append(listing, name.data, name.size);
    listing->path_size = listing->used;
    if (made && listing_pad(listing)) return listing;
    short_lock(&stock->lock);
    listing->next = stock->free_listings;
    stock->free_listings = listing;
    stock->in_use--;
    short_unlock(&stock->lock);
    return nullptr;
}

// Once nobody needs the listing any more, with the listings made ahead for
// its subfolders: a queued one is no longer taken, one being listed is
// waited for. One larger than most gives its memory back.
static void listing_release(ListingStock *stock, FolderListing *listing) {
    u8 queued = LISTING_QUEUED;
    if (!listing->state.compare_exchange_strong(queued, LISTING_FREE, std::memory_order_acq_rel) &&
        queued == LISTING_TAKEN) {
        signal_wait(&listing->ready, [&] { return listing->state.load(std::memory_order_acquire) == LISTING_READY; });
    }
    u64 at = first_entry(*listing);
    ListedName *entry;
    Str name;
    while (next_entry(*listing, &at, &entry, &name)) {
        if (entry->ahead) listing_release(stock, entry->ahead);
    }
    if (listing->capacity > (64 << 10)) {
        os_free(listing->bytes);
        listing->bytes = nullptr;
        listing->capacity = 0;
    }
    listing->state.store(LISTING_FREE, std::memory_order_relaxed);
    short_lock(&stock->lock);
    listing->next = stock->free_listings;
    stock->free_listings = listing;
    stock->in_use--;
    short_unlock(&stock->lock);
}

struct ListingRun {
    FolderListing *listing;
    const std::atomic<u8> *stop;
};

static bool keep_entry(void *context, Str folder, Str name, u64 size, u8 kind) {
    (void)folder;
    ListingRun *run = (ListingRun *)context;
    if (stop_raised(run->stop)) return false;
    FolderListing *listing = run->listing;
    listing->marks |= ignore_mark_of(name);
    if (kind == OS_ENTRY_OTHER) return true;
    ListedName entry = {size, nullptr, (u32)name.size, kind};
    u64 used = listing->used;
    if (!listing_append(listing, &entry, sizeof(entry)) || !listing_append(listing, name.data, name.size) ||
        !listing_pad(listing)) {
        listing->used = used;
    }
    return true;
}

static bool is_above(const FolderListing &listing, OsFileId id) {
    for (const FolderListing *above = listing.above; above; above = above->above) {
        if (above->id.volume == id.volume && above->id.file == id.file) return true;
    }
    return false;
}

static const u64 AHEAD_PER_FOLDER = 32;

// Queues listings for the next AHEAD_PER_FOLDER subfolders of a listing
// from the entry at `at` on (those not left out), the first on top.
static void queue_subfolders(ListingAhead *ahead, FolderListing *listing, u64 at) {
    Str folder = listing_path(*listing);
    FolderListing *queued[AHEAD_PER_FOLDER];
    u64 count = 0;
    u64 seen = 0;
    ListedName *entry;
    Str name;
    while (seen < AHEAD_PER_FOLDER && next_entry(*listing, &at, &entry, &name)) {
        if (!(entry->kind & OS_ENTRY_FOLDER) || (entry->kind & FOLDER_LEFT_OUT)) continue;
        seen++;
        if (entry->ahead) continue;
        FolderListing *below = listing_make(ahead->stock, folder, name, listing, true);
        if (!below) break;
        below->state.store(LISTING_QUEUED, std::memory_order_release);
        entry->ahead = below;
        queued[count++] = below;
    }
    short_lock(&ahead->lock);
    u64 top = ahead->queued_count.load(std::memory_order_relaxed);
    for (u64 i = count; i > 0 && top < LISTINGS_AHEAD; i--) ahead->queued[top++] = queued[i - 1];
    ahead->queued_count.store(top, std::memory_order_seq_cst);
    short_unlock(&ahead->lock);
    if (count) signal_notify_one(ahead->idle);
}

// A folder on another volume than the one above it is a mount point or the
// target of a link: the kernel's views of the running system are entered
// only when the search starts inside one. A folder reached again through a
// link below itself is not entered again, so link loops end. ahead: where
// to queue the subfolders' listings, or null.
static void list_folder(FolderListing *listing, const std::atomic<u8> *stop, ListingAhead *ahead) {
    Str path = listing_path(*listing);
    listing->found = os_folder_id(path, &listing->id);
    const FolderListing *above = listing->above;
    listing->enterable = listing->found && !is_above(*listing, listing->id) &&
                         !(above && above->id.volume != listing->id.volume && os_folder_is_kernel_view(path));
    if (listing->enterable) {
        ListingRun run = {listing, stop};
        os_list_folder(path, keep_entry, &run);
        if (ahead && !stop_raised(stop)) queue_subfolders(ahead, listing, first_entry(*listing));
    }
    listing->state.store(LISTING_READY, std::memory_order_release);
    signal_notify(&listing->ready);
}

// The newest queued listing that nobody has taken yet.
bool list_ahead(ListingAhead *ahead) {
    for (;;) {
        short_lock(&ahead->lock);
        u64 top = ahead->queued_count.load(std::memory_order_relaxed);
        FolderListing *listing = top ? ahead->queued[top - 1] : nullptr;
        if (top) ahead->queued_count.store(top - 1, std::memory_order_relaxed);
        short_unlock(&ahead->lock);
        if (!listing) return false;
        u8 expected = LISTING_QUEUED;
        if (listing->state.compare_exchange_strong(expected, LISTING_TAKEN, std::memory_order_acq_rel)) {
            list_folder(listing, ahead->stop, ahead);
            return true;
        }
    }
}

// The walk's turn to use a listing: lists it unless another thread has
// taken it, then waits until it is ready.
static void listing_take(Walk *walk, FolderListing *listing) {
    u8 state = listing->state.load(std::memory_order_acquire);
    if (state == LISTING_FREE ||
        (state == LISTING_QUEUED && listing->state.compare_exchange_strong(state, LISTING_TAKEN, std::memory_order_acq_rel))) {
        return list_folder(listing, walk->stop, walk->ahead);
    }
    signal_wait(&listing->ready, [&] { return listing->state.load(std::memory_order_acquire) == LISTING_READY; });
}

// The walk ------------------------------------------------------------------------

static bool go_on(const Walk *walk) { return !walk->ended && !stop_raised(walk->stop); }

static void visit(Walk *walk, Str folder, Str name, u64 size, bool ignored) {
    if (!walk->visit(walk->visit_context, folder, name, size, ignored)) walk->ended = true;
}

static void visit_file(Walk *walk, Str folder, Str name, u64 size) {
    bool included;
    bool ignored = file_path_set(&walk->judged, folder, name) &&
                   walk_left_out(walk, Str{walk->judged.size, walk->judged.text}, name, false, &included);
    visit(walk, folder, name, size, ignored);
}

// Marks each subfolder left out or taken in whole by the file filter; the
// listings made ahead for those left out are given up at once.
static void judge_subfolders(Walk *walk, FolderListing *here) {
    Str folder = listing_path(*here);
    u64 at = first_entry(*here);
    ListedName *entry;
    Str name;
    while (next_entry(*here, &at, &entry, &name)) {
        if (entry->kind != OS_ENTRY_FOLDER) continue;
        bool included = false;
        if (file_path_set(&walk->judged, folder, name) &&
            walk_left_out(walk, Str{walk->judged.size, walk->judged.text}, name, true, &included)) {
            entry->kind |= FOLDER_LEFT_OUT;
            if (entry->ahead) listing_release(&walk->listings, entry->ahead);
            entry->ahead = nullptr;
        } else if (included) {
            entry->kind |= FOLDER_INCLUDED;
        }
    }
}

FolderSelection walk_folder_selection(Walk *walk, Str folder, const FolderSelection *above, bool filter_included,
                                      u8 marks) {
    FolderSelection here = {above ? above->rules : FolderRules{}, filter_included};
    if (walk->options.use_ignore_files) {
        here.rules = above ? ignore_rules_of_folder(&walk->ignore_files, above->rules, folder, marks)
                           : ignore_rules_of_top(&walk->ignore_files, folder, marks);
    }
    return here;
}

// A folder's files, then its subfolders. above: the selection of the folder
// above, null for the searched folder.
static void walk_folder(Walk *walk, FolderListing *here, const FolderSelection *above, bool filter_included) {
    listing_take(walk, here);
    if (!here->enterable) return;
    Str folder = listing_path(*here);
    FolderSelection selection = walk_folder_selection(walk, folder, above, filter_included, here->marks);
    const FolderSelection *outer = walk->selection;
    walk->selection = &selection;
    judge_subfolders(walk, here);
    u64 at = first_entry(*here);
    ListedName *entry;
    Str name;
    while (go_on(walk) && next_entry(*here, &at, &entry, &name)) {
        if (entry->kind == OS_ENTRY_FILE) visit_file(walk, folder, name, entry->size);
    }
    at = first_entry(*here);
    for (u64 entry_at = at; go_on(walk) && next_entry(*here, &at, &entry, &name); entry_at = at) {
        if (!(entry->kind & OS_ENTRY_FOLDER)) continue;
        if (entry->kind & FOLDER_LEFT_OUT) {
            visit(walk, folder, name, 0, true);
            continue;
        }
        // The listings of the next subfolders stay queued ahead of the walk.
        if (walk->ahead) queue_subfolders(walk->ahead, here, entry_at);
        FolderListing *below = entry->ahead ? entry->ahead : listing_make(&walk->listings, folder, name, here, false);
        entry->ahead = nullptr;
        if (!below) continue;
        walk_folder(walk, below, walk->selection, (entry->kind & FOLDER_INCLUDED) != 0);
        listing_release(&walk->listings, below);
    }
    walk->selection = outer;
}

void walk_begin(Walk *walk, Str top, const SearchOptions &options) {
    walk->options = options;
    walk->top = top;
    walk->ended = false;
    bool fold_case = os_file_names_fold_case();
    walk->ignore_files = IgnoreFiles{walk->arena, fold_case};
    walk->filter = ignore_compile_list(walk->arena, options.file_filter, fold_case);
    walk->filter_has_plain = filter_has_plain(walk->filter);
    walk->selection = nullptr;
}

void walk_tree(Walk *walk, Str top, const SearchOptions &options) {
    walk_begin(walk, top, options);
    if (walk->ahead) walk->ahead->stock = &walk->listings;
    FolderListing *listing = listing_make(&walk->listings, top, Str{0, nullptr}, nullptr, false);
    if (listing) {
        walk_folder(walk, listing, nullptr, false);
        listing_release(&walk->listings, listing);
    }
    // What is still queued was given up with the listings above it.
    if (walk->ahead) {
        short_lock(&walk->ahead->lock);
        walk->ahead->queued_count.store(0, std::memory_order_relaxed);
        short_unlock(&walk->ahead->lock);
    }
}

void walk_release(Walk *walk) {
    for (FolderListing *listing = walk->listings.made_listings; listing;) {
        FolderListing *made = listing->made;
        if (listing->bytes) os_free(listing->bytes);
        listing->~FolderListing();
        os_free(listing);
        listing = made;
    }
    walk->listings.made_listings = walk->listings.free_listings = nullptr;
    walk->listings.in_use = 0;
}

// Matching files -------------------------------------------------------------

bool scanner_prepare(Scanner *scanner, u64 block, const Matcher &matcher) {
    scanner->keep_limit = block_scan_keep_limit(matcher);
    u64 needed = block + scanner->keep_limit;
    scanner->block = block;
    if (scanner->capacity < needed) {
        if (scanner->buffer) os_free(scanner->buffer);
        scanner->buffer = needed <= 0xFFFFFFFFull ? (char *)os_alloc((u32)needed) : nullptr;
        scanner->capacity = scanner->buffer ? needed : 0;
        if (!scanner->buffer) return false;
    }
    return match_scratch_create(matcher, &scanner->scratch);
}

void scanner_finish(Scanner *scanner) { match_scratch_free(&scanner->scratch); }

void hand_row_to_sink(void *sink_context, u64 match, u64 match_size, u64 line_start, Str window, u64 window_start,
                      u64 row) {
    const FileSink *sink = (const FileSink *)sink_context;
    sink->row(sink->context, FoundRow{row, match - line_start + 1, match, match_size, window, window_start});
}

void scan_file(Scanner *scanner, const SearchTask &task, const FilePath &path, u64 listed_size,
               const FileSink &sink) {
    u64 limit = task.options.max_file_size;
    if (limit && listed_size > limit) {
        sink.skipped(sink.context, SKIPPED_TOO_LARGE);
        return;
    }
    OsFile file;
    bool too_large = false;
    if (!os_open_file(Str{path.size, (char *)path.text}, limit, &file, &too_large)) {
        sink.skipped(sink.context, too_large ? SKIPPED_TOO_LARGE : SKIPPED_UNREADABLE);
        return;
    }
    BlockScan scan;
    block_scan_begin(&scan, scanner->keep_limit, task.options.rows_as_printed);
    u64 kept = 0;
    for (bool first = true;; first = false) {
        u64 got = os_read_block(&file, scanner->buffer + kept, scanner->block);
        bool last = got < scanner->block;
        if (first) {
            // The binary test looks at the file's first bytes.
            if (task.options.skip_binary_files && looks_binary(Str{got, scanner->buffer})) {
                sink.skipped(sink.context, SKIPPED_BINARY);
                break;
            }
            sink.file(sink.context, file_path_folder(path), file_path_name(path));
        }
        u64 keep = block_scan(&scan, task.matcher, scanner->scratch, Str{kept + got, scanner->buffer}, last,
                              hand_row_to_sink, (void *)&sink);
        if (last || stop_raised(task.stop)) break;
        memmove(scanner->buffer, scanner->buffer + kept + got - keep, keep);
        kept = keep;
    }
    os_close_file(&file);
}
