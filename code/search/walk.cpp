// The folder walk and the matching of files.
#include "search/walk.h"

#include "platform/os.h"
#include "search/ignore.h"
#include "search/scan.h"
#include "search/stores.h"

static bool new_request_raised() { return search_requested.load(std::memory_order_acquire) != 0; }

// Matching files -------------------------------------------------------------

// The folder a ResultFile shows: backslashes typed into the searched folder
// become "/". Below it, names come from the system, where a backslash (if
// the system allows one) is part of a name and is kept. The files of one
// folder share one copy.
static Str reported_folder(Walk *walk, Str folder) {
    if (folder.data == walk->folder_source.data && folder.size == walk->folder_source.size) return walk->folder_copy;
    Str copy = str_copy(walk->arena, folder);
    u64 typed = copy.size < walk->top.size ? copy.size : walk->top.size;
    for (u64 i = 0; i < typed; i++) {
        if (copy.data[i] == '\\') copy.data[i] = '/';
    }
    walk->folder_source = folder;
    walk->folder_copy = copy;
    return copy;
}

struct FileScan {
    Arena *arena;
    bool rows_as_printed;
    Str contents;
    u32 file_index;
    bool header_added;
};

static void add_match_row(void *context, u64 match, u64 match_size, u64 line_start, u64 line_end, u64 row) {
    FileScan *scan = (FileScan *)context;
    if (!scan->header_added) {
        ResultLine header = {};
        header.is_file_header = 1;
        header.file_index = scan->file_index;
        append_result_line(header);
        scan->header_added = true;
    }
    ResultLine line = {};
    line.file_index = scan->file_index;
    line.row = (u32)row;
    line.column = (u32)(match - line_start + 1);
    line.byte = (u32)match;
    Str whole = {line_end - line_start, scan->contents.data + line_start};
    u64 from = scan->rows_as_printed ? 0 : row_window_start(whole, match - line_start, match - line_start + match_size);
    u64 dropped;
    line.text = row_text(scan->arena, whole, from, scan->rows_as_printed, &dropped);
    line.text_cut = from > 0;
    row_match_span(dropped, line.text.size, match - line_start, match_size, &line.match_start, &line.match_size);
    append_result_line(line);
    needs_redraw.store(1, std::memory_order_release);
}

static Str join_path(Arena *arena, Str folder, Str name) {
    Str parts[] = {folder, S("/"), name, Str{0, nullptr}};
    return str_join(arena, parts);
}

// Which entries are searched ----------------------------------------------------

// Whether the ignore rules or the file filter leave the entry at path out.
// *included: whether the filter takes in everything below it (folders).
static bool left_out(const Walk *walk, Str path, Str name, bool is_folder, bool *included) {
    const FolderSelection *selection = walk->selection;
    *included = selection && selection->filter_included;
    if (walk->options.use_ignore_files) {
        if (ignore_mark_of(name) == IGNORE_MARK_GIT) return true;
        if (selection && ignore_path_ignored(selection->rules.level, path, is_folder)) return true;
    }
    if (walk->filter.count == 0) return false;
    Str relative = {path.size - walk->top.size - 1, path.data + walk->top.size + 1};
    FilterVerdict verdict = filter_verdict(walk->filter, relative, is_folder);
    if (verdict == FILTER_EXCLUDED) return true;
    if (verdict == FILTER_INCLUDED) *included = true;
    return !is_folder && walk->filter_has_plain && !*included;
}

bool match_file(void *context, Str folder, Str name, u64 size, u8 kind) {
    Walk *walk = (Walk *)context;
    if (new_request_raised()) return false;
    if (kind != OS_ENTRY_FILE) return true;
    Str path = join_path(walk->arena, folder, name);
    bool included;
    if (path.data && left_out(walk, path, name, false, &included)) {
        count_skipped_file(SKIPPED_IGNORED);
        return true;
    }
    // Where listings carry sizes this spares opening a file that is too
    // large; the read applies the limit to the opened file in any case.
    u64 limit = walk->options.max_file_size;
    bool too_large = limit > 0 && size > limit;
    FileScan scan = {walk->arena, walk->options.rows_as_printed};
    if (!too_large && path.data) scan.contents = os_read_file_up_to(path, limit, &too_large);
    if (!scan.contents.data) {
        count_skipped_file(too_large ? SKIPPED_TOO_LARGE : SKIPPED_UNREADABLE);
        return true;
    }
    if (walk->options.skip_binary_files && looks_binary(scan.contents)) {
        count_skipped_file(SKIPPED_BINARY);
    } else {
        ResultFile file = {reported_folder(walk, folder), str_copy(walk->arena, name)};
        if (append_result_file(file, &scan.file_index)) scan_lines(walk->matcher, scan.contents, add_match_row, &scan);
    }
    os_free_file(&scan.contents);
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

// A folder's entries are gathered first and handled once its listing is
// complete, since its ignore files and its .git must be known before any
// entry is judged; each folder is still listed once, its files handled
// before its subfolders, both in listing order.
struct ListedEntry {
    Str name;
    u64 size;
    u8 kind;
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
    if (new_request_raised()) return false;
    listing->marks |= ignore_mark_of(name);
    if (kind == OS_ENTRY_OTHER) return true;
    Arena *arena = listing->walk->arena;
    ListedEntry *kept = (ListedEntry *)arena_alloc_aligned(arena, sizeof(ListedEntry), alignof(ListedEntry));
    Str copy = str_copy(arena, name);
    if (!kept || !copy.data) return true;
    *kept = ListedEntry{copy, size, kind, nullptr};
    ListedEntry ***tail = kind == OS_ENTRY_FOLDER ? &listing->folders_tail : &listing->files_tail;
    **tail = kept;
    *tail = &kept->next;
    return true;
}

// A folder's files, then its subfolders. A folder reached again through a
// link below itself is not entered again, so link loops end. above: the
// selection of the folder above, null for the searched folder.
static void walk_folder(Walk *walk, Str folder, const FolderSelection *above, bool filter_included) {
    OsFileId id;
    if (!os_folder_id(folder, &id) || is_on_walk_path(walk, id)) return;
    if (!array_push(&walk->ancestors, sizeof(OsFileId), &id)) return;
    u64 depth = walk->ancestors.count;
    Listing listing = {walk};
    listing.files_tail = &listing.files;
    listing.folders_tail = &listing.folders;
    os_list_folder(folder, keep_entry, &listing);
    FolderSelection here = {above ? above->rules : FolderRules{}, filter_included};
    if (walk->options.use_ignore_files) {
        here.rules = above ? ignore_rules_of_folder(&walk->ignore_files, above->rules, folder, listing.marks)
                           : ignore_rules_of_top(&walk->ignore_files, folder, listing.marks);
    }
    const FolderSelection *outer = walk->selection;
    walk->selection = &here;
    bool going = true;
    for (ListedEntry *file = listing.files; file && going; file = file->next) {
        going = match_file(walk, folder, file->name, file->size, file->kind);
    }
    for (ListedEntry *subfolder = listing.folders; subfolder && going; subfolder = subfolder->next) {
        going = walk_subfolder(walk, folder, subfolder->name, 0, OS_ENTRY_FOLDER);
    }
    walk->selection = outer;
    walk->ancestors.count = depth - 1;
}

bool walk_subfolder(void *context, Str folder, Str name, u64 size, u8 kind) {
    Walk *walk = (Walk *)context;
    (void)size;
    if (new_request_raised()) return false;
    if (kind != OS_ENTRY_FOLDER) return true;
    Str path = join_path(walk->arena, folder, name);
    if (!path.data) return true;
    bool included;
    if (left_out(walk, path, name, true, &included)) {
        count_skipped_file(SKIPPED_IGNORED);
        return true;
    }
    walk_folder(walk, path, walk->selection, included);
    return true;
}

void walk_search(Walk *walk, Str folder, Str query, const SearchOptions &options) {
    matcher_release(&walk->matcher);
    MatchError error;
    if (!matcher_compile(walk->arena, query, options.match, &walk->matcher, &error)) {
        publish_query_error(error);
        return;
    }
    walk->options = options;
    walk->top = folder;
    walk->folder_source = Str{0, nullptr};
    if (!walk->ancestors.data) walk->ancestors = array_create(sizeof(OsFileId), 64);
    walk->ancestors.count = 0;
    bool fold_case = os_file_names_fold_case();
    walk->ignore_files = IgnoreFiles{walk->arena, fold_case};
    walk->filter = ignore_compile_list(walk->arena, options.file_filter, fold_case);
    walk->filter_has_plain = filter_has_plain(walk->filter);
    walk->selection = nullptr;
    walk_folder(walk, folder, nullptr, false);
}
