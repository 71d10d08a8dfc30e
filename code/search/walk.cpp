// The folder walk and the matching of files.
#include "search/walk.h"

#include "platform/os.h"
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
    u64 dropped;
    line.text = row_text(scan->arena, Str{line_end - line_start, scan->contents.data + line_start}, &dropped);
    row_match_span(dropped, line.text.size, match - line_start, match_size, &line.match_start, &line.match_size);
    append_result_line(line);
    needs_redraw.store(1, std::memory_order_release);
}

static Str join_path(Arena *arena, Str folder, Str name) {
    Str parts[] = {folder, S("/"), name, Str{0, nullptr}};
    return str_join(arena, parts);
}

bool match_file(void *context, Str folder, Str name, u64 size, u8 kind) {
    Walk *walk = (Walk *)context;
    if (new_request_raised()) return false;
    if (kind != OS_ENTRY_FILE) return true;
    // Where listings carry sizes this spares opening a file that is too
    // large; the read applies the limit to the opened file in any case.
    u64 limit = walk->options.max_file_size;
    if (limit > 0 && size > limit) {
        count_skipped_file(SKIPPED_TOO_LARGE);
        return true;
    }
    Str path = join_path(walk->arena, folder, name);
    if (!path.data) return true;
    FileScan scan = {walk->arena};
    scan.contents = os_read_file_up_to(path, limit);
    if (!scan.contents.data) {
        // Only a refused read costs the second look at the file.
        OsFileStat stat;
        bool too_large = limit > 0 && os_file_stat(path, &stat) && stat.size > limit;
        count_skipped_file(too_large ? SKIPPED_TOO_LARGE : SKIPPED_UNREADABLE);
        return true;
    }
    ResultFile file = {reported_folder(walk, folder), str_copy(walk->arena, name)};
    if (append_result_file(file, &scan.file_index)) scan_lines(walk->matcher, scan.contents, add_match_row, &scan);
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

// The subfolders of the folder being listed are gathered during the listing
// of its files, so that each folder is listed once; the walk then goes into
// them in listing order, exactly as a second listing would.
struct SubfolderName {
    Str name;
    SubfolderName *next;
};

static bool match_file_or_keep_subfolder(void *context, Str folder, Str name, u64 size, u8 kind) {
    Walk *walk = (Walk *)context;
    if (kind != OS_ENTRY_FOLDER) return match_file(walk, folder, name, size, kind);
    if (new_request_raised()) return false;
    SubfolderName *kept = (SubfolderName *)arena_alloc_aligned(walk->arena, sizeof(SubfolderName), alignof(SubfolderName));
    Str copy = str_copy(walk->arena, name);
    if (!kept || !copy.data) return true;
    *kept = SubfolderName{copy, nullptr};
    *walk->subfolder_tail = kept;
    walk->subfolder_tail = &kept->next;
    return true;
}

// A folder's files, then its subfolders. A folder reached again through a
// link below itself is not entered again, so link loops end.
static void walk_folder(Walk *walk, Str folder) {
    OsFileId id;
    if (!os_folder_id(folder, &id) || is_on_walk_path(walk, id)) return;
    if (!array_push(&walk->ancestors, sizeof(OsFileId), &id)) return;
    u64 depth = walk->ancestors.count;
    SubfolderName *subfolders = nullptr;
    SubfolderName **outer_tail = walk->subfolder_tail;
    walk->subfolder_tail = &subfolders;
    os_list_folder(folder, match_file_or_keep_subfolder, walk);
    walk->subfolder_tail = outer_tail;
    for (SubfolderName *subfolder = subfolders; subfolder; subfolder = subfolder->next) {
        if (!walk_subfolder(walk, folder, subfolder->name, 0, OS_ENTRY_FOLDER)) break;
    }
    walk->ancestors.count = depth - 1;
}

bool walk_subfolder(void *context, Str folder, Str name, u64 size, u8 kind) {
    Walk *walk = (Walk *)context;
    (void)size;
    if (new_request_raised()) return false;
    if (kind != OS_ENTRY_FOLDER) return true;
    Str path = join_path(walk->arena, folder, name);
    if (path.data) walk_folder(walk, path);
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
    walk_folder(walk, folder);
}
