// The folder walk and the matching of files.
#include "search/walk.h"

#include <cstring>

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

static bool is_on_walk_path(const Walk *walk, OsFileId id) {
    for (u64 i = 0; i < walk->ancestors.count; i++) {
        OsFileId *above = array_at<OsFileId>(walk->ancestors, i);
        if (above->volume == id.volume && above->file == id.file) return true;
    }
    return false;
}

static Str join_path(Arena *arena, Str folder, Str name) {
    Str parts[] = {folder, Str{path_separator_size(folder), (char *)"/"}, name, Str{0, nullptr}};
    return str_join(arena, parts);
}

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

// A folder's entries are gathered first and handled once its listing is
// complete, since its ignore files and its .git must be known before any
// entry is judged; each folder is still listed once, its files handled
// before its subfolders, both in listing order.
struct ListedEntry {
    Str name;
    u64 size;
    ListedEntry *next;
};

struct Listing {
    Walk *walk;
    ListedEntry *files, **files_tail;
    ListedEntry *folders, **folders_tail;
    u8 marks; // the names of ignore_mark_of seen
};

static bool keep_entry(void *context, Str folder, Str name, u64 size, u8 kind) {
    (void)folder;
    Listing *listing = (Listing *)context;
    if (stop_raised(listing->walk->stop)) return false;
    listing->marks |= ignore_mark_of(name);
    if (kind == OS_ENTRY_OTHER) return true;
    Arena *arena = listing->walk->arena;
    ListedEntry *kept = (ListedEntry *)arena_alloc_aligned(arena, sizeof(ListedEntry), alignof(ListedEntry));
    Str copy = str_copy(arena, name);
    if (!kept || !copy.data) return true;
    *kept = ListedEntry{copy, size, nullptr};
    ListedEntry ***tail = kind == OS_ENTRY_FOLDER ? &listing->folders_tail : &listing->files_tail;
    **tail = kept;
    *tail = &kept->next;
    return true;
}

static bool visit_file(Walk *walk, Str folder, const ListedEntry &file) {
    Str path = join_path(walk->arena, folder, file.name);
    bool included;
    bool ignored = path.data && walk_left_out(walk, path, file.name, false, &included);
    return walk->visit(walk->visit_context, folder, file.name, file.size, ignored);
}

static void walk_folder(Walk *walk, Str folder, const FolderSelection *above, bool filter_included);

static bool visit_subfolder(Walk *walk, Str folder, const ListedEntry &subfolder) {
    Str path = join_path(walk->arena, folder, subfolder.name);
    if (!path.data) return true;
    bool included;
    if (walk_left_out(walk, path, subfolder.name, true, &included)) {
        return walk->visit(walk->visit_context, folder, subfolder.name, 0, true);
    }
    walk_folder(walk, path, walk->selection, included);
    return !stop_raised(walk->stop);
}

// A folder on another volume than the one above it: a mount point or the
// target of a link. The kernel's views of the running system are entered
// only when the search starts inside one.
static bool is_kernel_view_below(const Walk *walk, Str folder, OsFileId id) {
    if (walk->ancestors.count == 0) return false;
    const OsFileId *above = array_at<OsFileId>(walk->ancestors, walk->ancestors.count - 1);
    return above->volume != id.volume && os_folder_is_kernel_view(folder);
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

// A folder's files, then its subfolders. A folder reached again through a
// link below itself is not entered again, so link loops end. above: the
// selection of the folder above, null for the searched folder.
static void walk_folder(Walk *walk, Str folder, const FolderSelection *above, bool filter_included) {
    OsFileId id;
    if (!os_folder_id(folder, &id) || is_on_walk_path(walk, id) || is_kernel_view_below(walk, folder, id)) return;
    if (!array_push(&walk->ancestors, sizeof(OsFileId), &id)) return;
    u64 depth = walk->ancestors.count;
    Listing listing = {walk};
    listing.files_tail = &listing.files;
    listing.folders_tail = &listing.folders;
    os_list_folder(folder, keep_entry, &listing);
    FolderSelection here = walk_folder_selection(walk, folder, above, filter_included, listing.marks);
    const FolderSelection *outer = walk->selection;
    walk->selection = &here;
    bool going = !stop_raised(walk->stop);
    for (ListedEntry *file = listing.files; file && going; file = file->next) {
        going = visit_file(walk, folder, *file) && !stop_raised(walk->stop);
    }
    for (ListedEntry *subfolder = listing.folders; subfolder && going; subfolder = subfolder->next) {
        going = visit_subfolder(walk, folder, *subfolder);
    }
    walk->selection = outer;
    walk->ancestors.count = depth - 1;
}

void walk_begin(Walk *walk, Str top, const SearchOptions &options) {
    walk->options = options;
    walk->top = top;
    if (!walk->ancestors.data) walk->ancestors = array_create(sizeof(OsFileId), 64);
    walk->ancestors.count = 0;
    bool fold_case = os_file_names_fold_case();
    walk->ignore_files = IgnoreFiles{walk->arena, fold_case};
    walk->filter = ignore_compile_list(walk->arena, options.file_filter, fold_case);
    walk->filter_has_plain = filter_has_plain(walk->filter);
    walk->selection = nullptr;
}

void walk_tree(Walk *walk, Str top, const SearchOptions &options) {
    walk_begin(walk, top, options);
    walk_folder(walk, top, nullptr, false);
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

struct FileRows {
    const SearchOutput *sink;
};

static void hand_over_row(void *context, u64 match, u64 match_size, u64 line_start, Str window, u64 window_start,
                          u64 row) {
    const SearchOutput *sink = ((FileRows *)context)->sink;
    sink->row(sink->context, FoundRow{row, match - line_start + 1, match, match_size, window, window_start});
}

void scan_file(Scanner *scanner, const SearchTask &task, const FilePath &path, u64 listed_size,
               const SearchOutput &sink) {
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
    FileRows rows = {&sink};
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
                              hand_over_row, &rows);
        if (last || stop_raised(task.stop)) break;
        memmove(scanner->buffer, scanner->buffer + kept + got - keep, keep);
        kept = keep;
    }
    os_close_file(&file);
}
