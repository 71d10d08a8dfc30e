// The folder walk and the matching of its files: every file below a folder,
// a folder's files before its subfolders, depth first, in listing order, is
// read in blocks and scanned, and its rows go to the search's output.
#pragma once

#include <atomic>

#include "foundation/base.h"
#include "search/ignore.h"
#include "search/ignore_files.h"
#include "search/scan.h"
#include "search/signal.h"
#include "search/search.h"

// One row found, handed over in walk order.
struct FoundRow {
    u64 row;    // 1-based line number
    u64 column; // 1-based byte position of the match in its line
    u64 byte;   // 0-based offset of the match in the file
    u64 match_size;
    Str window;        // the bytes of its line a row is made from (see LineFound),
    u64 window_start;  // from here in the line; valid during the call
};

// The longest path of a file searched, and the most bytes an output's
// format_row writes for one row (its path, two numbers and its text fit).
static const u64 FILE_PATH_CAPACITY = 4096;
static const u64 ROW_BYTES_LIMIT = FILE_PATH_CAPACITY + 512;

// Where a search's findings go, in walk order: each file that could be
// opened, then its rows, or why a file was passed over. A row is made in
// two steps: format_row turns it into bytes on the thread that scanned its
// file, at once and alongside other threads, and rows hands those bytes
// over in walk order. The calls of file, rows and skipped never overlap;
// with several scanning threads they come from one thread after another.
struct SearchOutput {
    void *context;
    void (*file)(void *context, Str folder, Str name);
    // The bytes that stand for one row of the file folder/name, written to
    // `to` (at most ROW_BYTES_LIMIT); returns how many. Reads only what stays
    // unchanged while the search runs.
    u64 (*format_row)(const void *context, Str folder, Str name, const FoundRow &row, char *to);
    // Whole rows of the file handed over last, as format_row wrote them.
    void (*rows)(void *context, Str bytes);
    void (*skipped)(void *context, SkipReason reason);
};

// What scan_file hands over of one file, as it goes: its opening, each of
// its rows, or why it was passed over.
struct FileSink {
    void *context;
    void (*file)(void *context, Str folder, Str name);
    void (*row)(void *context, const FoundRow &row);
    void (*skipped)(void *context, SkipReason reason);
};

// One search: what to look for, where, and where the findings go.
struct SearchTask {
    Str top; // the searched folder
    Matcher matcher; // compiled
    SearchOptions options;
    // Once raised, the search ends within a file's block and findings may
    // be dropped.
    const std::atomic<u8> *stop;
    SearchOutput output;
};

// A file's path, its folder and name within it, in fixed room, so that
// neither the walk nor the scanning threads allocate per file.

struct FilePath {
    u64 size, folder_size, name_at;
    char text[FILE_PATH_CAPACITY];
};
// False when folder + "/" + name does not fit ("/" + name for a root).
bool file_path_set(FilePath *path, Str folder, Str name);
inline Str file_path_folder(const FilePath &path) { return Str{path.folder_size, (char *)path.text}; }
inline Str file_path_name(const FilePath &path) {
    return Str{path.size - path.name_at, (char *)path.text + path.name_at};
}

// What decides which entries of a folder are searched: the ignore rules in
// force there, and whether one of the folders down to it matched a plain
// pattern of the file filter (then all files below it pass the filter).
struct FolderSelection {
    FolderRules rules;
    bool filter_included;
};

// A folder's listing, made by the walk itself or ahead of it by another
// thread: the folder's identity, whether the walk may enter it (not a
// folder already above it, not one of the kernel's views reached from
// another volume; else it is not listed), the marks of its names and its
// entries. A listing lives while the walk is in its folder or is still to
// come there, so the walk's memory follows the tree's depth and the
// look-ahead, not the tree's size.
enum : u8 {
    LISTING_FREE,   // not queued: only its maker touches it
    LISTING_QUEUED, // waiting for the first thread that takes it
    LISTING_TAKEN,  // being listed
    LISTING_READY,
};
struct FolderListing {
    std::atomic<u8> state{LISTING_FREE};
    Signal ready; // raised when it becomes ready
    FolderListing *above; // the folder's parent's listing; null for the searched folder
    bool found;     // the path names a folder; id is its identity
    bool enterable; // neither on the path above it nor a kernel view below another volume
    OsFileId id;
    u8 marks; // the names of ignore_mark_of seen
    // The folder's path (path_size bytes), then each entry as a ListedName
    // and its name's bytes.
    char *bytes;
    u64 path_size, used, capacity;
    FolderListing *next; // in the free list
    FolderListing *made; // every listing made
};

// Where listings come from, for the walk and the threads that list ahead.
struct ListingStock {
    ShortLock lock;
    FolderListing *free_listings, *made_listings; // under lock
    u64 in_use;                                   // under lock
};

// The folders to be listed ahead of the walk. A listing made by any thread
// queues listings for the first subfolders it found, whether or not the
// walk enters them later, up to LISTINGS_AHEAD in use at once; other threads
// take the newest queued first, so the listing runs ahead depth first.
static const u64 LISTINGS_AHEAD = 1024;
struct ListingAhead {
    ShortLock lock;
    FolderListing *queued[LISTINGS_AHEAD]; // under lock; some may have been taken since
    std::atomic<u64> queued_count{0};      // changed under lock
    ListingStock *stock;
    const std::atomic<u8> *stop;
    Signal *idle; // where threads with nothing to do sleep: one is woken for new listings
};
// Any thread but the walk's: lists one queued folder; false when there was
// none to take.
bool list_ahead(ListingAhead *ahead);

// The walk. visit is called for every regular file in walk order (with
// the size the listing gives, 0 where it gives none), and with ignored set
// for each file or folder that the ignore rules or the file filter leave
// out; false stops the walk, as does a raised stop.
typedef bool (*FileVisit)(void *context, Str folder, Str name, u64 size, bool ignored);
struct Walk {
    Arena *arena; // ignore files and their rules
    const std::atomic<u8> *stop;
    FileVisit visit;
    void *visit_context;
    ListingAhead *ahead; // null: the walk lists every folder itself, and no more
    SearchOptions options;
    Str top;
    bool ended;                 // visit said stop
    IgnoreFiles ignore_files;   // the ignore files read, in the walk's arena
    IgnoreRules filter;         // the file filter, compiled
    bool filter_has_plain;
    const FolderSelection *selection; // the folder whose entries are being handled
    ListingStock listings;
    FilePath judged; // the path of the entry being judged
};
void walk_tree(Walk *walk, Str top, const SearchOptions &options);
// Once no other thread lists ahead any more: frees what the walk made.
void walk_release(Walk *walk);

// The walk's pieces for a walk over another listing (a tree kept in
// memory): walk_begin readies the walk of top without listing anything; the
// selection of a folder's entries follows from the one above it (null for
// top) and the ignore marks of its listing's names; walk_left_out tells
// whether walk->selection's rules or the file filter leave the entry at path
// (folder + "/" + name) out, and *included whether the filter takes in
// everything below a folder.
void walk_begin(Walk *walk, Str top, const SearchOptions &options);
FolderSelection walk_folder_selection(Walk *walk, Str folder, const FolderSelection *above, bool filter_included,
                                      u8 marks);
bool walk_left_out(const Walk *walk, Str path, Str name, bool is_folder, bool *included);

// One scanning thread's read buffer, reused from file to file, and what it
// needs to match.
struct Scanner {
    char *buffer;
    u64 capacity;
    u64 block;     // bytes read at a time
    u64 keep_limit;
    MatchScratch scratch;
};
// Ready for a search with blocks of block bytes (and at least the block
// scan's keep limit more room); false when memory runs out. Then
// scanner_finish once the search ends.
bool scanner_prepare(Scanner *scanner, u64 block, const Matcher &matcher);
void scanner_finish(Scanner *scanner);

// Opens the file, hands the opening and then its rows to sink, reading block
// by block and checking task.stop between blocks; or hands over why it was
// passed over: larger than the size limit (by the listed size, where the
// listing gives one, without opening it), unreadable, or binary (a NUL in
// its first bytes, when binary files are skipped).
void scan_file(Scanner *scanner, const SearchTask &task, const FilePath &path, u64 listed_size,
               const FileSink &sink);
// The LineFound of a scan whose rows go to a FileSink, given as context.
void hand_row_to_sink(void *sink_context, u64 match, u64 match_size, u64 line_start, Str window, u64 window_start,
                      u64 row);

// The whole search: the walk on the calling thread and the files read and
// scanned on task.options.threads threads (1: on the calling thread too);
// returns once every finding has been handed over, or soon after stop.
// One search at a time.
void search_tree(const SearchTask &task, Arena *walk_arena);

// After a stop was raised: scanning threads that sleep look at it at once.
void search_wake_scanning_threads();

// The scanning threads a search with these options runs on.
u32 search_thread_count(const SearchOptions &options);

// A search that hands out its files itself: work(context, scanner) runs on
// task.options.threads scanning threads at once (1: on the calling thread
// alone), each with its scanner ready for the task's matcher, and this
// returns once every one has returned. The work wakes its own sleepers when
// the stop is raised.
void search_on_scanning_threads(const SearchTask &task, void (*work)(void *context, Scanner *scanner), void *context);
