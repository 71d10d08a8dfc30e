// vorrex-search [OPTIONS] FOLDER QUERY
// vorrex-search [OPTIONS] -e PATTERN FOLDER
//
// Runs the program's folder search once and prints every match row in result
// order as PATH:ROW:COLUMN:TEXT, the form editors read as a list of places,
// each file's rows as soon as every earlier file's are printed.
// Ignore files and binary files are skipped unless --no-ignore and -a say
// otherwise; -g patterns (the file filter's syntax, "!" to exclude) narrow
// the files searched.
// Exit status: 0 when a row was printed, 1 when none, 2 on a usage error, an
// empty query, an invalid pattern or a FOLDER that is not a folder.
#include <cstdio>
#include <cstring>

#include "platform/os.h"
#include "search/search.h"
#include "search/scan.h"
#include "search/walk.h"

// What the command line asks for.
struct Invocation {
    SearchOptions options;
    const char *pattern = nullptr; // from -e
    StrBuf file_filter = {};       // the -g patterns, separated by spaces
};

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

static bool ignore_case(Invocation *call, const char *) {
    call->options.match.ignore_case = IGNORE_CASE_YES;
    return true;
}

static bool smart_case(Invocation *call, const char *) {
    call->options.match.ignore_case = IGNORE_CASE_SMART;
    return true;
}

static bool whole_words(Invocation *call, const char *) {
    call->options.match.whole_word = true;
    return true;
}

static bool pattern(Invocation *call, const char *value) {
    call->pattern = value;
    call->options.match.regex = true;
    return true;
}

static bool max_file_size(Invocation *call, const char *value) {
    return parse_size(value, &call->options.max_file_size);
}

static bool no_ignore(Invocation *call, const char *) {
    call->options.use_ignore_files = false;
    return true;
}

static bool binary_as_text(Invocation *call, const char *) {
    call->options.skip_binary_files = false;
    return true;
}

// One pattern of the file filter, whose text separates patterns by spaces:
// a space inside the pattern is escaped.
static bool file_glob(Invocation *call, const char *value) {
    StrBuf *filter = &call->file_filter;
    if (!*value) return false;
    if (filter->size) strbuf_append(filter, 1, " ");
    for (const char *c = value; *c; c++) {
        if (*c == ' ') strbuf_append(filter, 1, "\\");
        strbuf_append(filter, 1, c);
    }
    call->options.file_filter = str_of(*filter);
    return true;
}

// 0: one per usable core.
static bool threads(Invocation *call, const char *value) {
    u64 count;
    if (!parse_size(value, &count) || count > 0xFFFFFFFFull) return false;
    call->options.threads = (u32)count;
    return true;
}

// The options, in the order the usage line lists them. A short name may be
// bundled with others ("-iw"); an option with a value takes the rest of its
// argument or else the next one ("-ePATTERN", "-e PATTERN").
struct CommandOption {
    char short_name;        // 0: none
    const char *long_name;  // null: none
    const char *value_name; // null: a flag
    bool (*apply)(Invocation *call, const char *value); // false: the value is invalid
};

static const CommandOption OPTIONS[] = {
    {'i', "--ignore-case", nullptr, ignore_case},
    {'S', "--smart-case", nullptr, smart_case},
    {'w', "--word-regexp", nullptr, whole_words},
    {'e', "--regexp", "PATTERN", pattern},
    {0, "--no-ignore", nullptr, no_ignore},
    {'a', "--text", nullptr, binary_as_text},
    {'g', "--glob", "GLOB", file_glob},
    {0, "--max-file-size", "BYTES", max_file_size},
    {'j', "--threads", "N", threads},
};

static int usage_error() {
    fputs("usage: vorrex-search [-i|-S] [-w] [--no-ignore] [-a] [-g GLOB]... [--max-file-size BYTES] [-j N] FOLDER QUERY"
          " | [OPTIONS] -e PATTERN FOLDER\n",
          stderr);
    return 2;
}

static int fail(const char *message) {
    fputs(message, stderr);
    return 2;
}

// Reads the options before FOLDER; `--` ends them. Returns the index of the
// first argument that is no option, or 0 on a usage error.
static int parse_options(int argc, char **argv, Invocation *call) {
    int next = 1;
    while (next < argc && argv[next][0] == '-' && argv[next][1] != 0) {
        const char *argument = argv[next++];
        if (strcmp(argument, "--") == 0) break;
        if (argument[1] == '-') {
            const CommandOption *chosen = nullptr;
            for (const CommandOption &option : OPTIONS) {
                if (option.long_name && strcmp(option.long_name, argument) == 0) chosen = &option;
            }
            if (!chosen) return 0;
            const char *value = nullptr;
            if (chosen->value_name) {
                if (next >= argc) return 0;
                value = argv[next++];
            }
            if (!chosen->apply(call, value)) return 0;
            continue;
        }
        for (const char *letter = argument + 1; *letter; letter++) {
            const CommandOption *chosen = nullptr;
            for (const CommandOption &option : OPTIONS) {
                if (option.short_name == *letter) chosen = &option;
            }
            if (!chosen) return 0;
            const char *value = nullptr;
            if (chosen->value_name) {
                if (letter[1]) value = letter + 1;
                else if (next < argc) value = argv[next++];
                else return 0;
            }
            if (!chosen->apply(call, value)) return 0;
            if (value) break;
        }
    }
    return next;
}

// Rows are printed as each file's turn in the walk order comes, made on the
// thread that scanned the file, gathered in one buffer and written in large
// pieces; nothing of a printed row is kept.
struct Printer {
    u64 typed_size; // bytes of FOLDER as typed: its backslashes print as "/"
    u64 printed;
    u64 used;
    char output[1 << 20];
};

static void flush_output(Printer *printer) {
    fwrite(printer->output, 1, printer->used, stdout);
    printer->used = 0;
}

static char *write_number(char *to, u64 value) {
    char digits[20];
    u32 at = sizeof(digits);
    do digits[--at] = (char)('0' + value % 10);
    while ((value /= 10) != 0);
    memcpy(to, digits + at, sizeof(digits) - at);
    return to + sizeof(digits) - at;
}

// Each row carries its file's path.
static void print_file(void *, Str, Str) {}

// PATH:ROW:COLUMN:TEXT and a line feed.
static u64 format_row(const void *context, Str folder, Str name, const FoundRow &row, char *to) {
    const Printer *printer = (const Printer *)context;
    char *at = to;
    memcpy(at, folder.data, folder.size);
    u64 typed = folder.size < printer->typed_size ? folder.size : printer->typed_size;
    for (u64 i = 0; i < typed; i++) {
        if (at[i] == '\\') at[i] = '/';
    }
    at += folder.size;
    if (path_separator_size(folder)) *at++ = '/';
    memcpy(at, name.data, name.size);
    at += name.size;
    *at++ = ':';
    at = write_number(at, row.row);
    *at++ = ':';
    at = write_number(at, row.column);
    *at++ = ':';
    at += row_text_write(at, row.window, 0, true, nullptr);
    *at++ = '\n';
    return (u64)(at - to);
}

// Large pieces (a scanning thread's whole buffer) are written as they are.
static void print_rows(void *context, Str rows) {
    Printer *printer = (Printer *)context;
    printer->printed += rows.size;
    if (rows.size >= sizeof(printer->output) / 32) {
        flush_output(printer);
        fwrite(rows.data, 1, rows.size, stdout);
        return;
    }
    if (printer->used + rows.size > sizeof(printer->output)) flush_output(printer);
    memcpy(printer->output + printer->used, rows.data, rows.size);
    printer->used += rows.size;
}

static void pass_over(void *, SkipReason) {}

static Printer printer;

int main(int argc, char **argv) {
    argv = os_utf8_arguments(argc, argv);
    Invocation call;
    int next = parse_options(argc, argv, &call);
    if (next == 0) return usage_error();
    int positional = argc - next;
    if (call.pattern && positional == 2) return fail("vorrex-search: -e PATTERN takes the place of QUERY\n");
    if (positional != (call.pattern ? 1 : 2)) return usage_error();
    Str folder = str_from_cstr(argv[next]);
    Str query = str_from_cstr(call.pattern ? call.pattern : argv[next + 1]);
    folder = path_without_trailing_slashes(folder);
    if (query.size == 0) return fail("vorrex-search: the query is empty\n");
    OsFileId id;
    if (!os_folder_id(folder, &id)) return fail("vorrex-search: FOLDER is not a folder\n");

    call.options.rows_as_printed = true;
    // The matcher's literal and the walk's folders, kept to the end like the
    // printer's memory.
    static Arena arena = arena_create(1000000);
    SearchTask task = {folder, Matcher{}, call.options, nullptr, SearchOutput{&printer, print_file, format_row, print_rows, pass_over}};
    MatchError error;
    if (!matcher_compile(&arena, query, call.options.match, &task.matcher, &error)) {
        fprintf(stderr, "vorrex-search: invalid pattern at offset %llu: %s\n", (unsigned long long)error.offset,
                error.message);
        return 2;
    }
    static const std::atomic<u8> never_stopped{0};
    task.stop = &never_stopped;
    printer.typed_size = folder.size;
    search_tree(task, &arena);
    matcher_release(&task.matcher);
    flush_output(&printer);
    fflush(stdout);
    return printer.printed ? 0 : 1;
}
