// The saved-list reader on any file, for either list: once read and written
// back, the file reads back to itself (writing what was read is stable).
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "../support/temp_tree.h"
#include "app/main.h"
#include "app/saved.h"

static TempTree folder; // removed at exit

static void empty_list(Array *list, StrBuf *field) {
    for (u64 i = 0; i < list->count; i++) strbuf_free(&array_at<SavedEntry>(*list, i)->text);
    list->count = 0;
    strbuf_set(field, S(""));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    if (!frame_arena.blocks) frame_arena = arena_create(1000000);
    if (!saved_paths.data) saved_paths = array_create(sizeof(SavedEntry), 16);
    if (!saved_queries.data) saved_queries = array_create(sizeof(SavedEntry), 16);
    // The first byte picks the list.
    bool paths = data[0] & 1;
    Array *list = paths ? &saved_paths : &saved_queries;
    StrBuf *field = paths ? &path_field : &query_field;
    const char *name = paths ? "saved_paths.txt" : "saved_queries.txt";
    Str in = str_view(folder.root_slash);

    folder.file(name, std::string((const char *)data + 1, size - 1));
    empty_list(list, field);
    load_saved_list_in(list, in);
    write_saved_list_in(list, in);
    std::string written = folder.read(name);
    empty_list(list, field);
    load_saved_list_in(list, in);
    write_saved_list_in(list, in);
    if (folder.read(name) != written) abort();
    empty_list(list, field);
    arena_reset(&frame_arena);
    return 0;
}
