// vorrex-search [--max-file-size BYTES] FOLDER QUERY
//
// Runs the program's folder search once and prints every match row in result
// order as PATH:ROW:COLUMN:TEXT, the form editors read as a list of places.
// Exit status: 0 when a row was printed, 1 when none, 2 on a usage error, an
// empty query or a FOLDER that is not a folder.
#include <cstdio>
#include <cstring>

#include "platform/os.h"
#include "search/search.h"
#include "search/worker.h"

static const char USAGE[] = "usage: vorrex-search [--max-file-size BYTES] FOLDER QUERY\n";

static int fail(const char *message) {
    fputs(message, stderr);
    return 2;
}

// Digits only; false for anything else or a value beyond i64.
static bool parse_size(const char *text, u64 *value) {
    if (!*text) return false;
    u64 number = 0;
    for (const char *c = text; *c; c++) {
        if (*c < '0' || *c > '9') return false;
        if (number > (u64)INT64_MAX / 10) return false;
        number = number * 10 + (u64)(*c - '0');
        if (number > (u64)INT64_MAX) return false;
    }
    *value = number;
    return true;
}

// Rows are gathered in one buffer and written in large pieces.
static char output[1 << 16];
static u64 output_used = 0;

static void flush_output() {
    fwrite(output, 1, output_used, stdout);
    output_used = 0;
}

static void write_bytes(const char *bytes, u64 size) {
    if (output_used + size > sizeof(output)) flush_output();
    if (size > sizeof(output)) {
        fwrite(bytes, 1, size, stdout);
        return;
    }
    memcpy(output + output_used, bytes, size);
    output_used += size;
}

static void write_number(u32 value) {
    char digits[10];
    u32 at = sizeof(digits);
    do digits[--at] = (char)('0' + value % 10);
    while ((value /= 10) != 0);
    write_bytes(digits + at, sizeof(digits) - at);
}

int main(int argc, char **argv) {
    argv = os_utf8_arguments(argc, argv);
    int next = 1;
    SearchOptions options;
    if (next < argc && strcmp(argv[next], "--max-file-size") == 0) {
        if (next + 1 >= argc || !parse_size(argv[next + 1], &options.max_file_size)) return fail(USAGE);
        next += 2;
    }
    if (argc - next != 2) return fail(USAGE);
    Str folder = str_from_cstr(argv[next]);
    Str query = str_from_cstr(argv[next + 1]);
    while (folder.size && folder.data[folder.size - 1] == '/') folder.size--;
    if (query.size == 0) return fail("vorrex-search: the query is empty\n");
    OsFileId id;
    if (!os_folder_id(folder, &id)) return fail("vorrex-search: FOLDER is not a folder\n");

    search_run_now(folder, query, options);

    u64 printed = 0;
    results_begin_read();
    u64 count = result_line_count();
    for (u64 i = 0; i < count; i++) {
        const ResultLine *line = result_line(i);
        if (line->is_file_header) continue;
        const ResultFile *file = result_file(line->file_index);
        write_bytes(file->folder.data, file->folder.size);
        write_bytes("/", 1);
        write_bytes(file->name.data, file->name.size);
        write_bytes(":", 1);
        write_number(line->row);
        write_bytes(":", 1);
        write_number(line->column);
        write_bytes(":", 1);
        write_bytes(line->text.data, line->text.size);
        write_bytes("\n", 1);
        printed++;
    }
    results_end_read();
    flush_output();
    fflush(stdout);
    return printed ? 0 : 1;
}
