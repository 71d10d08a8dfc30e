// Folder completions of a typed path.
#include "search/complete.h"

#include "platform/os.h"
#include "search/search.h"
#include "search/stores.h"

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

bool collect_completion(void *context, Str folder, Str name, u64 size, u8 kind) {
    CompletionListing *listing = (CompletionListing *)context;
    (void)folder;
    (void)size;
    if (search_requested.load(std::memory_order_acquire)) return false;
    if (kind != OS_ENTRY_FOLDER) return true;
    Str copy = str_copy(listing->arena, name);
    append_completion(starts_with_ignoring_ascii_case(name, listing->prefix), copy);
    search_request_redraw();
    return true;
}

// The folder a path text leads into, and the typed start of the next name.
// A text that starts with its only "/" leads into the root folder, so that
// "/" and "/us" offer the root's folders.
void list_completions(Arena *arena, Str path) {
    Str folder = path;
    Str prefix = {0, path.data};
    if (path.size && path.data[path.size - 1] == '/') {
        while (folder.size && folder.data[folder.size - 1] == '/') folder.size--;
    } else {
        const char *slash = str_find_last(path, '/');
        if (!slash) return;
        folder.size = (u64)(slash - path.data);
        prefix = Str{path.size - folder.size - 1, (char *)slash + 1};
    }
    if (folder.size == 0 && path.size && path.data[0] == '/') folder.size = 1;
    if (folder.size == 0 || !os_path_exists(folder)) return;
    CompletionListing listing = {arena, prefix};
    os_list_folder(folder, collect_completion, &listing);
}
