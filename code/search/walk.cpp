// The folder walk, the matching of files and the listing of completions.
#include "search/walk.h"

#include <cstring>

#include "platform/os.h"
#include "search/search.h"
#include "search/stores.h"

// The last occurrence of byte in the size bytes, or null (memrchr is not
// everywhere).
static const char *find_last(const char *bytes, char byte, u64 size) {
    while (size) {
        if (bytes[--size] == byte) return bytes + size;
    }
    return nullptr;
}

static const u64 ROW_TEXT_LIMIT = 400;

// State of the running job; the worker (or search_run_now's caller) alone
// touches it.
static struct {
    Str query;
    u64 max_file_size; // 0: no limit
    Str top;           // the searched folder as the request gave it
    Array ancestors;   // OsFileId of every folder on the current walk path
    Str folder_source; // the last folder a file was recorded for
    Str folder_copy;   // and the copy its ResultFiles share
    Str prefix;        // completion: the typed last segment
} job;

static bool new_request_raised() { return search_requested.load(std::memory_order_acquire) != 0; }

// Scanning -----------------------------------------------------------------

// Bytes ordered from most to least common in text and source code; bytes
// not listed are rarer still.
static const char COMMON_BYTES[] =
    " etaoinsrlhdcumpfgybw.,;_()=\n\t\"-/*0123456789xvkTSEARINCOLDPMFjqzB{}:[]<>#&!'+|%HUGWVYKXJQZ\\@$?~^`";

static u64 byte_rarity(char byte) {
    const char *listed = (const char *)memchr(COMMON_BYTES, byte, sizeof(COMMON_BYTES) - 1);
    return listed ? (u64)(listed - COMMON_BYTES) : sizeof(COMMON_BYTES);
}

// Candidates are positions where the query's two rarest bytes (by position)
// both sit where they belong; only those get the full comparison. A query of
// one byte uses the same byte twice.
struct BytePair {
    u64 first_offset, second_offset;
    u8 first, second;
};

static BytePair rarest_pair(Str query) {
    u64 first = 0;
    for (u64 i = 1; i < query.size; i++) {
        if (byte_rarity(query.data[i]) > byte_rarity(query.data[first])) first = i;
    }
    u64 second = first == 0 && query.size > 1 ? 1 : 0;
    for (u64 i = 0; i < query.size; i++) {
        if (i != first && byte_rarity(query.data[i]) > byte_rarity(query.data[second])) second = i;
    }
    return BytePair{first, second, (u8)query.data[first], (u8)query.data[second]};
}

typedef u8 Bytes16 __attribute__((vector_size(16)));
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "lane 0 is the lowest byte of a word");

// The first position from `from` up to `last` where the pair matches, or
// last + 1, testing sixteen positions at once; every byte read lies below
// last + the query's size.
static u64 pair_scan(const char *base, u64 from, u64 last, const BytePair &pair) {
    const Bytes16 first = (Bytes16){} + pair.first, second = (Bytes16){} + pair.second;
    u64 at = from;
    for (; at + 15 <= last; at += 16) {
        Bytes16 a, b;
        memcpy(&a, base + at + pair.first_offset, 16);
        memcpy(&b, base + at + pair.second_offset, 16);
        Bytes16 both = (Bytes16)(a == first) & (Bytes16)(b == second);
        u64 low, high;
        memcpy(&low, &both, 8);
        memcpy(&high, (const u8 *)&both + 8, 8);
        if (low) return at + (u64)__builtin_ctzll(low) / 8;
        if (high) return at + 8 + (u64)__builtin_ctzll(high) / 8;
    }
    for (; at <= last; at++) {
        if ((u8)base[at + pair.first_offset] == pair.first && (u8)base[at + pair.second_offset] == pair.second) break;
    }
    return at;
}

// memchr skips fast to the rarest byte; where that byte turns out to be
// common (a false candidate right after the last one), the pair is tested
// sixteen positions at a time for the next stretch instead.
static const u64 PAIR_STRETCH = 4096;

static u64 next_candidate(const char *base, u64 from, u64 last, const BytePair &pair) {
    u64 at = from;
    while (at <= last) {
        const char *hit = (const char *)memchr(base + at + pair.first_offset, pair.first, last - at + 1);
        if (!hit) return last + 1;
        u64 candidate = (u64)(hit - base) - pair.first_offset;
        if ((u8)base[candidate + pair.second_offset] == pair.second) return candidate;
        if (candidate - at >= 16) {
            at = candidate + 1;
            continue;
        }
        u64 stretch_end = last - candidate > PAIR_STRETCH ? candidate + PAIR_STRETCH : last;
        u64 found = pair_scan(base, candidate + 1, stretch_end, pair);
        if (found <= stretch_end) return found;
        at = stretch_end + 1;
    }
    return last + 1;
}

// Sixteen bytes at a time: each lane of `lanes` counts the line feeds seen
// at its position, for at most 255 blocks before they are added up.

static u64 count_line_feeds(const char *bytes, u64 size) {
    u64 count = 0, i = 0;
    while (i + 16 <= size) {
        Bytes16 lanes = {};
        for (u32 block = 0; block < 255 && i + 16 <= size; block++, i += 16) {
            Bytes16 chunk;
            memcpy(&chunk, bytes + i, 16);
            lanes -= (Bytes16)(chunk == (Bytes16){} + '\n');
        }
        for (u32 lane = 0; lane < 16; lane++) count += lanes[lane];
    }
    for (; i < size; i++) count += bytes[i] == '\n';
    return count;
}

// Finds each line's first match from candidates of the rarest byte pair and
// counts line feeds only between matches; the rows are those of a
// byte-by-byte scan.
void scan_lines(Str contents, Str query, LineFound found, void *context) {
    u64 q = query.size, size = contents.size;
    if (q == 0 || size < q) return;
    const char *base = contents.data;
    BytePair pair = rarest_pair(query);
    u64 last = size - q; // the last position a match can start at
    // Line feeds before `counted` are already in `row`.
    u64 from = 0, counted = 0, row = 1, line_start = 0;
    while (from <= last) {
        u64 at = next_candidate(base, from, last, pair);
        if (at > last) return;
        if (memcmp(base + at, query.data, q) != 0) {
            from = at + 1;
            continue;
        }
        row += count_line_feeds(base + counted, at - counted);
        const char *previous = find_last(base + counted, '\n', at - counted);
        if (previous) line_start = (u64)(previous - base) + 1;
        const char *line_feed = (const char *)memchr(base + at, '\n', size - at);
        u64 line_end = line_feed ? (u64)(line_feed - base) : size;
        found(context, at, line_start, line_end, row);
        if (!line_feed) return;
        from = counted = line_start = line_end + 1;
        row++;
    }
}

static bool is_row_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

Str row_text(Arena *arena, Str line) {
    u64 end = line.size < ROW_TEXT_LIMIT ? line.size : ROW_TEXT_LIMIT;
    while (end > 0 && is_row_blank(line.data[end - 1])) end--;
    u64 start = 0;
    while (start < end && is_row_blank(line.data[start])) start++;
    Str text = str_copy(arena, Str{end - start, line.data + start});
    for (u64 i = 0; i < text.size; i++) {
        if (text.data[i] == '\t') text.data[i] = ' ';
    }
    return text;
}

// Matching files -------------------------------------------------------------

// The folder a ResultFile shows: backslashes typed into the searched folder
// become "/". Below it, names come from the system, where a backslash (if
// the system allows one) is part of a name and is kept. The files of one
// folder share one copy.
static Str reported_folder(Str folder) {
    if (folder.data == job.folder_source.data && folder.size == job.folder_source.size) return job.folder_copy;
    Str copy = str_copy(&search_arena, folder);
    u64 typed = copy.size < job.top.size ? copy.size : job.top.size;
    for (u64 i = 0; i < typed; i++) {
        if (copy.data[i] == '\\') copy.data[i] = '/';
    }
    job.folder_source = folder;
    job.folder_copy = copy;
    return copy;
}

struct FileScan {
    Str contents;
    u32 file_index;
    bool header_added;
};

static void add_match_row(void *context, u64 match, u64 line_start, u64 line_end, u64 row) {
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
    line.text = row_text(&search_arena, Str{line_end - line_start, scan->contents.data + line_start});
    append_result_line(line);
    needs_redraw.store(1, std::memory_order_release);
}

static Str join_path(Str folder, Str name) {
    Str parts[] = {folder, S("/"), name, Str{0, nullptr}};
    return str_join(&search_arena, parts);
}

bool match_file(Str folder, Str name, u64 size, bool is_folder) {
    if (new_request_raised()) return false;
    if (is_folder) return true;
    // Where listings carry sizes this spares opening a file that is too
    // large; the read applies the limit to the opened file in any case.
    if (job.max_file_size > 0 && size > job.max_file_size) return true;
    Str path = join_path(folder, name);
    if (!path.data) return true;
    FileScan scan = {};
    scan.contents = os_read_file_up_to(path, job.max_file_size);
    if (!scan.contents.data) return true;
    ResultFile file = {reported_folder(folder), str_copy(&search_arena, name)};
    if (append_result_file(file, &scan.file_index)) scan_lines(scan.contents, job.query, add_match_row, &scan);
    os_free_file(&scan.contents);
    return true;
}

// Walking folders --------------------------------------------------------------

static bool is_on_walk_path(OsFileId id) {
    for (u64 i = 0; i < job.ancestors.count; i++) {
        OsFileId *above = array_at<OsFileId>(job.ancestors, i);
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
static SubfolderName **subfolder_tail; // where the current listing appends

static bool match_file_or_keep_subfolder(Str folder, Str name, u64 size, bool is_folder) {
    if (!is_folder) return match_file(folder, name, size, is_folder);
    if (new_request_raised()) return false;
    // Arena allocations are not aligned; the record needs 8 bytes.
    u64 address = (u64)arena_alloc(&search_arena, sizeof(SubfolderName) + 7);
    Str copy = str_copy(&search_arena, name);
    if (!address || !copy.data) return true;
    SubfolderName *kept = (SubfolderName *)((address + 7) & ~7ull);
    *kept = SubfolderName{copy, nullptr};
    *subfolder_tail = kept;
    subfolder_tail = &kept->next;
    return true;
}

// A folder's files, then its subfolders. A folder reached again through a
// link below itself is not entered again, so link loops end.
static void walk_folder(Str folder) {
    OsFileId id;
    if (!os_folder_id(folder, &id) || is_on_walk_path(id)) return;
    if (!array_push(&job.ancestors, sizeof(OsFileId), &id)) return;
    u64 depth = job.ancestors.count;
    SubfolderName *subfolders = nullptr;
    SubfolderName **outer_tail = subfolder_tail;
    subfolder_tail = &subfolders;
    os_list_folder(folder, match_file_or_keep_subfolder);
    subfolder_tail = outer_tail;
    for (SubfolderName *subfolder = subfolders; subfolder; subfolder = subfolder->next) {
        if (!walk_subfolder(folder, subfolder->name, 0, true)) break;
    }
    job.ancestors.count = depth - 1;
}

bool walk_subfolder(Str folder, Str name, u64 size, bool is_folder) {
    (void)size;
    if (new_request_raised()) return false;
    if (!is_folder) return true;
    Str path = join_path(folder, name);
    if (path.data) walk_folder(path);
    return true;
}

static void search_folder(Str folder, Str query, const SearchOptions &options) {
    job.query = query;
    job.max_file_size = options.max_file_size;
    job.top = folder;
    job.folder_source = Str{0, nullptr};
    if (!job.ancestors.data) job.ancestors = array_create(sizeof(OsFileId), 64);
    job.ancestors.count = 0;
    search_running.store(1, std::memory_order_release);
    walk_folder(folder);
    search_running.store(0, std::memory_order_release);
}

// Completions --------------------------------------------------------------------

static bool starts_with_ignoring_ascii_case(Str name, Str prefix) {
    if (name.size < prefix.size) return false;
    for (u64 i = 0; i < prefix.size; i++) {
        u8 a = (u8)name.data[i], b = (u8)prefix.data[i];
        if (a >= 'A' && a <= 'Z') a += 'a' - 'A';
        if (b >= 'A' && b <= 'Z') b += 'a' - 'A';
        if (a != b) return false;
    }
    return true;
}

bool collect_completion(Str folder, Str name, u64 size, bool is_folder) {
    (void)folder;
    (void)size;
    if (new_request_raised()) return false;
    if (!is_folder) return true;
    Str copy = str_copy(&search_arena, name);
    append_completion(starts_with_ignoring_ascii_case(name, job.prefix), copy);
    needs_redraw.store(1, std::memory_order_release);
    return true;
}

// The folder a path text leads into, and the typed start of the next name.
// A text that starts with its only "/" leads into the root folder, so that
// "/" and "/us" offer the root's folders.
static void list_completions(Str path) {
    Str folder = path;
    Str prefix = {0, path.data};
    if (path.size && path.data[path.size - 1] == '/') {
        while (folder.size && folder.data[folder.size - 1] == '/') folder.size--;
    } else {
        const char *slash = find_last(path.data, '/', path.size);
        if (!slash) return;
        folder.size = (u64)(slash - path.data);
        prefix = Str{path.size - folder.size - 1, (char *)slash + 1};
    }
    if (folder.size == 0 && path.size && path.data[0] == '/') folder.size = 1;
    if (folder.size == 0 || !os_path_exists(folder)) return;
    job.prefix = prefix;
    os_list_folder(folder, collect_completion);
}

// Jobs ------------------------------------------------------------------------------

void run_search_job(const SearchJob &taken) {
    Str path = taken.path;
    if (path.size && path.data[path.size - 1] != '/' && os_path_exists(path)) {
        if (taken.query.size) search_folder(path, taken.query, taken.options);
        return;
    }
    list_completions(path);
}

void search_run_now(Str path, Str query, const SearchOptions &options) {
    search_request(path, query, options);
    SearchJob taken;
    if (search_take_request(&taken)) run_search_job(taken);
}
