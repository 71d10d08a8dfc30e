#include "app/saved.h"

#include <cstdio>
#include <cstring>

#include "app/main.h"
#include "app/settings.h"
#include "foundation/number.h"
#include "platform/os.h"

// What tells the two lists apart.
struct SavedListKind {
    Str file_name;
    StrBuf *field;
    bool remember_field;
    bool is_paths;
};

static SavedListKind saved_list_kind(const Array *list) {
    if (list == &saved_paths) return {S("saved_paths.txt"), &path_field, remember_last_path, true};
    if (list == &saved_filters) return {S("saved_filters.txt"), &filter_field, true, false};
    return {S("saved_queries.txt"), &query_field, remember_last_query, false};
}

static Str saved_list_file(const SavedListKind &kind, Str folder) {
    Str parts[] = {folder, kind.file_name, Str{}};
    return str_join(&frame_arena, parts);
}

static void add_entry(Array *list, Str text) {
    SavedEntry entry = {1, strbuf_from(text.size, text.data)};
    array_push(list, sizeof(SavedEntry), &entry);
}

void load_saved_list_in(Array *list, Str folder) {
    SavedListKind kind = saved_list_kind(list);
    Str file = saved_list_file(kind, folder);
    // Before this run rewrites the list: what killed runs left is debris.
    os_remove_replace_leftovers(file);
    Str contents = os_read_file(file);
    if (contents.size == 0) {
        os_free_file(&contents);
        return;
    }
    for (u64 i = 0; i < contents.size; i++) {
        if (contents.data[i] == '\\') contents.data[i] = '/';
    }

    u64 line_start = 0;
    for (u64 line_number = 1; line_start <= contents.size; line_number++) {
        const char *feed = (const char *)memchr(contents.data + line_start, '\n', contents.size - line_start);
        u64 line_end = feed ? (u64)(feed - contents.data) : contents.size;
        Str line = {line_end - line_start, contents.data + line_start};
        if (feed && line.size > 0 && line.data[line.size - 1] == '\r') line.size--;

        if (line_number == 1) {
            if (line.size > 0 && kind.remember_field) strbuf_set(kind.field, line);
        } else {
            if (kind.is_paths) line = str_normalize_path(line, true);
            if (line.size > 0) add_entry(list, line);
        }
        if (!feed) break;
        line_start = line_end + 1;
    }
    os_free_file(&contents);
}

// Each text stays on its line: a line break it holds (from the command line,
// say) is written as a space, never as the start of an entry.
static void append_line(StrBuf *content, Str text) {
    u64 start = content->size;
    strbuf_append(content, text.size, text.data);
    for (u64 i = start; i < content->size; i++) {
        if (content->data[i] == '\r' || content->data[i] == '\n') content->data[i] = ' ';
    }
}

void write_saved_list_in(Array *list, Str folder) {
    SavedListKind kind = saved_list_kind(list);
    StrBuf content = strbuf_create(16384);
    append_line(&content, str_of(*kind.field));
    for (u64 i = 0; i < list->count; i++) {
        const SavedEntry *entry = array_at<SavedEntry>(*list, i);
        if (!entry->active) continue;
        strbuf_append(&content, 2, "\r\n");
        append_line(&content, str_of(entry->text));
    }
    if (content.size <= 0xFFFFFFFFull) {
        file_writer_put(&saved_files_writer, saved_list_file(kind, folder), Str{content.size, content.data});
    }
    strbuf_free(&content);
}

void load_saved_list(Array *list) { load_saved_list_in(list, os_exe_folder()); }

void write_saved_list(Array *list) { write_saved_list_in(list, os_exe_folder()); }

// One "key value" line per toggle, the values as settings.txt spells them.
static Str saved_toggles_file(Str folder) {
    Str parts[] = {folder, S("saved_toggles.txt"), Str{}};
    return str_join(&frame_arena, parts);
}

void load_saved_toggles_in(Str folder) {
    Str file = saved_toggles_file(folder);
    os_remove_replace_leftovers(file); // as for the lists
    Str contents = os_read_file(file);
    MatchOptions *match = &ui_settings.search.match;
    for (u64 line_start = 0; contents.data && line_start < contents.size;) {
        const char *feed = (const char *)memchr(contents.data + line_start, '\n', contents.size - line_start);
        u64 line_end = feed ? (u64)(feed - contents.data) : contents.size;
        Str line = {line_end - line_start, contents.data + line_start};
        while (line.size && char_is_white_space(line.data[line.size - 1])) line.size--;
        const char *space = (const char *)memchr(line.data, ' ', line.size);
        if (space) {
            Str key = {(u64)(space - line.data), line.data};
            Str value = {line.size - key.size - 1, (char *)space + 1};
            if (str_equal(key, S("ignore_case"))) match->ignore_case = read_ignore_case(value);
            else if (str_equal(key, S("whole_word"))) match->whole_word = str_to_bool(value);
            else if (str_equal(key, S("regex"))) match->regex = str_to_bool(value);
        }
        line_start = line_end + 1;
    }
    os_free_file(&contents);
}

void write_saved_toggles_in(Str folder) {
    static const char *const CASES[] = {"no", "yes", "smart"};
    const MatchOptions &match = ui_settings.search.match;
    char text[96];
    int size = snprintf(text, sizeof(text), "ignore_case %s\r\nwhole_word %s\r\nregex %s\r\n",
                        CASES[match.ignore_case < 3 ? match.ignore_case : 0], match.whole_word ? "yes" : "no",
                        match.regex ? "yes" : "no");
    if (size > 0 && size < (int)sizeof(text)) {
        file_writer_put(&saved_files_writer, saved_toggles_file(folder), Str{(u64)size, text});
    }
}

void load_saved_toggles() { load_saved_toggles_in(os_exe_folder()); }

void write_saved_toggles() { write_saved_toggles_in(os_exe_folder()); }
