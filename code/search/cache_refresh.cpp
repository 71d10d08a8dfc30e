// Keeping a kept tree true to the disk between searches.
#include "search/cache_refresh.h"

#include <algorithm>
#include <cstring>

#include "search/ignore_files.h"

static const u32 NO_ENTRY = ~0u;

static bool folder_differs(const OsFileStat &a, const OsFileStat &b) {
    return a.id.volume != b.id.volume || a.id.file != b.id.file || a.modified != b.modified || a.changed != b.changed ||
           !a.is_folder || !b.is_folder;
}

// A kept file never stat'ed has a zero identity and differs from any file.
static bool file_differs(const OsFileStat &kept, const OsFileStat &now) {
    return kept.id.file == 0 || now.is_folder || !os_file_stat_same(kept, now);
}

// Changes ------------------------------------------------------------------------

static void mark_entry_stale(CachedTree *tree, u32 index) {
    tree->entries[index].flags |= CACHED_STALE;
    tree->has_stale = true;
    tree->edits++;
}

bool cache_note_change(CachedTree *tree, Str path, u32 change) {
    if (tree->count == 0) return true;
    if (path.size == 0 && (change & OS_CHANGE_ENTRY)) return false;
    u32 index;
    bool found = cache_find(tree, path, &index);
    if (found) {
        mark_entry_stale(tree, index);
        // A folder renamed or deleted loses the watches below it too: each
        // folder there is listed, and so watched, again.
        const CachedEntry &entry = tree->entries[index];
        if ((entry.flags & CACHED_FOLDER) && (change & OS_CHANGE_ENTRY)) {
            for (u32 i = index + 1; i < entry.end; i++) {
                if (tree->entries[i].flags & CACHED_FOLDER) tree->entries[i].flags |= CACHED_STALE;
            }
        }
    }
    // A name that came or went changes its folder's listing. A change below
    // a folder the tree lacks (the report of the folder's coming was lost,
    // as wine may lose one) changes the listing of the nearest folder above
    // it that the tree holds.
    if (!(change & OS_CHANGE_ENTRY) && found) return true;
    for (Str folder = path; folder.size;) {
        const char *slash = str_find_last(folder, '/');
        folder = Str{slash ? (u64)(slash - folder.data) : 0, folder.data};
        if (cache_find(tree, folder, &index) && (tree->entries[index].flags & CACHED_FOLDER)) {
            mark_entry_stale(tree, index);
            break;
        }
    }
    return true;
}

// Revalidation by stat ----------------------------------------------------------------

// The folders around the entry being looked at, innermost last.
struct OpenFolder {
    u32 end;
    u64 path_size; // of the path before the folder's name was added
    bool in_scope;
};

static void add_name(StrBuf *path, Str name) {
    strbuf_append(path, 1, "/");
    strbuf_append(path, name.size, name.data);
}

static void cut_path(StrBuf *path, u64 size) {
    path->size = size;
    if (path->data) path->data[size] = 0;
}

void cache_revalidate(CachedTree *tree, bool everything) {
    if (!everything && !tree->has_unwatched) return;
    StrBuf path = strbuf_from(tree->root.size, tree->root.data);
    Array open = array_create(sizeof(OpenFolder), 64);
    for (u32 i = 0; i < tree->count; i++) {
        while (open.count && i >= array_at<OpenFolder>(open, open.count - 1)->end) {
            cut_path(&path, array_at<OpenFolder>(open, --open.count)->path_size);
        }
        CachedEntry *entry = &tree->entries[i];
        u64 before = path.size;
        if (i) add_name(&path, entry->name);
        OsFileStat now;
        if (entry->flags & CACHED_FOLDER) {
            OpenFolder folder = {entry->end, before, everything || (entry->flags & CACHED_UNWATCHED)};
            if (folder.in_scope && (!os_file_stat(str_of(path), &now) || folder_differs(entry->stat, now))) {
                mark_entry_stale(tree, i);
            }
            array_push(&open, sizeof(OpenFolder), &folder);
        } else {
            bool in_scope = open.count && array_at<OpenFolder>(open, open.count - 1)->in_scope;
            if (in_scope && (!os_file_stat(str_of(path), &now) || file_differs(entry->stat, now))) {
                mark_entry_stale(tree, i);
            }
            cut_path(&path, before);
        }
    }
    if (open.data) os_free(open.data);
    strbuf_free(&path);
}

// Rebuilding ---------------------------------------------------------------------------

struct ListedName {
    u64 offset, size; // in the refresh's names
    u8 kind;
};

struct Refresh {
    MemoryCache *cache;
    CachedTree *tree;
    CachedEntries old;
    FolderLister lister;
    void *context;
    const std::atomic<u8> *stop;
    bool stopped;
    StrBuf path;      // the folder being listed
    // The listings and the old children of the folders being rebuilt, each
    // folder's after its parent's, cut back when the folder is done.
    StrBuf names;
    Array listed;     // ListedName
    Array children;   // u32 indices into old, by name within each folder
    bool failed;
};

static void collect_listed(void *context, Str name, u8 kind) {
    Refresh *refresh = (Refresh *)context;
    ListedName listed = {refresh->names.size, name.size, kind};
    strbuf_append(&refresh->names, name.size, name.data);
    array_push(&refresh->listed, sizeof(ListedName), &listed);
}

static Str listed_name(const Refresh *refresh, u64 index) {
    const ListedName *listed = array_at<ListedName>(refresh->listed, index);
    return Str{listed->size, refresh->names.data + listed->offset};
}

static bool name_less(Str a, Str b) {
    int order = memcmp(a.data, b.data, a.size < b.size ? a.size : b.size);
    return order < 0 || (order == 0 && a.size < b.size);
}

// Sorts the old folder's children by name into the children stack; returns
// where they start.
static u64 index_children(Refresh *refresh, u32 old_folder) {
    u64 first = refresh->children.count;
    if (old_folder == NO_ENTRY) return first;
    const CachedEntry *entries = refresh->old.entries;
    for (u32 child = old_folder + 1; child < entries[old_folder].end;) {
        array_push(&refresh->children, sizeof(u32), &child);
        child = entries[child].flags & CACHED_FOLDER ? entries[child].end : child + 1;
    }
    u32 *begin = array_at<u32>(refresh->children, first);
    u32 *end = array_at<u32>(refresh->children, refresh->children.count);
    std::sort(begin, end, [entries](u32 a, u32 b) { return name_less(entries[a].name, entries[b].name); });
    return first;
}

static u32 find_child(const Refresh *refresh, u64 first, Str name) {
    const CachedEntry *entries = refresh->old.entries;
    u32 *begin = array_at<u32>(refresh->children, first);
    u32 *end = array_at<u32>(refresh->children, refresh->children.count);
    u32 *at = std::lower_bound(begin, end, name, [entries](u32 a, Str n) { return name_less(entries[a].name, n); });
    return at != end && str_equal(entries[*at].name, name) ? *at : NO_ENTRY;
}

static bool on_walk_path(const CachedTree *tree, u32 folder, OsFileId id) {
    for (;;) {
        const CachedEntry &above = tree->entries[folder];
        if (above.stat.id.volume == id.volume && above.stat.id.file == id.file) return true;
        if (folder == 0) return false;
        folder = above.parent;
    }
}

// A file listed again: its folder's watch may be new (a renamed folder
// loses its watch until it is listed again), so a change made while it had
// none is looked for by stat.
static bool changed_unseen(Refresh *refresh, const CachedEntry &file) {
    u64 path_size = refresh->path.size;
    add_name(&refresh->path, file.name);
    OsFileStat now;
    bool changed = !os_file_stat(str_of(refresh->path), &now) || file_differs(file.stat, now);
    cut_path(&refresh->path, path_size);
    return changed;
}

static void carry_file(Refresh *refresh, u32 old_file, u32 folder, bool listed_again) {
    u32 index;
    if (refresh->failed || !cache_carry(refresh->cache, refresh->tree, &refresh->old.entries[old_file], folder, &index)) {
        refresh->failed = true;
        return;
    }
    CachedEntry *file = &refresh->tree->entries[index];
    if (listed_again && file->contents.data && changed_unseen(refresh, *file)) file->flags |= CACHED_STALE;
    if (!(file->flags & CACHED_STALE)) return;
    cache_drop_contents(refresh->cache, refresh->tree, index);
    file->flags &= (u8)~CACHED_STALE;
    file->stat = OsFileStat{};
}

static void append_entry(Refresh *refresh, u32 parent, Str name, u8 flags, const OsFileStat &stat, u32 *index) {
    if (!refresh->failed && !cache_append(refresh->cache, refresh->tree, parent, name, flags, stat, index)) {
        refresh->failed = true;
    }
}

static void rebuild_folder(Refresh *refresh, u32 old_folder, u32 parent);
static void add_new_folder(Refresh *refresh, u32 parent, Str name);

// A raised stop ends the listings; everything already in memory is still
// carried over, so nothing kept is lost and the next refresh goes on where
// this one stopped.
static bool may_list(Refresh *refresh) {
    if (!refresh->stopped && refresh->stop->load(std::memory_order_acquire)) refresh->stopped = true;
    return !refresh->stopped;
}

static void mark_stale(Refresh *refresh, u32 folder) { mark_entry_stale(refresh->tree, folder); }

// The old folder's children as they were, under the new folder.
static void carry_children(Refresh *refresh, u32 old_folder, u32 folder) {
    const CachedEntry *old = refresh->old.entries;
    for (u32 child = old_folder + 1; child < old[old_folder].end && !refresh->failed;) {
        bool is_folder = old[child].flags & CACHED_FOLDER;
        if (is_folder) rebuild_folder(refresh, child, folder);
        else carry_file(refresh, child, folder, false);
        child = is_folder ? old[child].end : child + 1;
    }
}

// Lists the folder at the refresh's path, whose new entry is `folder`, and
// fills in its files and then its subfolders in listing order, taking what
// is unchanged from old_folder's entries (NO_ENTRY: none). Stopped before
// the listing, the folder keeps its old entries and stays stale.
static void fill_from_listing(Refresh *refresh, u32 folder, u32 old_folder) {
    if (!may_list(refresh)) {
        mark_stale(refresh, folder);
        if (old_folder != NO_ENTRY) carry_children(refresh, old_folder, folder);
        return;
    }
    u64 first = refresh->listed.count, names_size = refresh->names.size;
    // Watched before the listing, so that no change after it goes unseen.
    OsWatch *watch = refresh->tree->watch;
    bool watched = watch && os_watch_folder(watch, str_of(refresh->path));
    refresh->lister(refresh->context, str_of(refresh->path), collect_listed, refresh);
    CachedEntry *entry = &refresh->tree->entries[folder];
    entry->flags = (u8)((entry->flags & ~CACHED_UNWATCHED) | (watched ? 0 : CACHED_UNWATCHED));
    u64 end = refresh->listed.count;
    entry->other_marks = 0;
    for (u64 i = first; i < end; i++) {
        if (array_at<ListedName>(refresh->listed, i)->kind == OS_ENTRY_OTHER) {
            entry->other_marks |= ignore_mark_of(listed_name(refresh, i));
        }
    }
    u64 children = index_children(refresh, old_folder);
    for (u64 i = first; i < end && !refresh->failed; i++) {
        if (array_at<ListedName>(refresh->listed, i)->kind != OS_ENTRY_FILE) continue;
        Str name = listed_name(refresh, i);
        u32 old = find_child(refresh, children, name);
        u32 index;
        if (old != NO_ENTRY && !(refresh->old.entries[old].flags & CACHED_FOLDER)) carry_file(refresh, old, folder, true);
        else append_entry(refresh, folder, name, 0, OsFileStat{}, &index);
    }
    for (u64 i = first; i < end && !refresh->failed; i++) {
        if (array_at<ListedName>(refresh->listed, i)->kind != OS_ENTRY_FOLDER) continue;
        Str name = listed_name(refresh, i);
        u32 old = find_child(refresh, children, name);
        if (old != NO_ENTRY && (refresh->old.entries[old].flags & CACHED_FOLDER)) {
            rebuild_folder(refresh, old, folder);
        } else if (may_list(refresh)) {
            add_new_folder(refresh, folder, name);
        } else {
            // Left for the next refresh, which lists this folder again.
            mark_stale(refresh, folder);
        }
    }
    refresh->children.count = children;
    refresh->listed.count = first;
    cut_path(&refresh->names, names_size);
}

// The folder's stat before its listing, so that a change after it shows.
// False when it is no folder any more, one reached again below itself, or,
// as the walk leaves them out, one of the kernel's views of the running
// system on another volume than its parent.
static bool folder_now(Refresh *refresh, u32 parent, bool is_root, OsFileStat *stat) {
    if (!os_file_stat(str_of(refresh->path), stat) || !stat->is_folder) {
        *stat = OsFileStat{};
        return is_root;
    }
    if (is_root) return true;
    const OsFileId &above = refresh->tree->entries[parent].stat.id;
    if (above.volume != stat->id.volume && os_folder_is_kernel_view(str_of(refresh->path))) return false;
    return !on_walk_path(refresh->tree, parent, stat->id);
}

static void set_end(Refresh *refresh, u32 folder) {
    if (!refresh->failed) refresh->tree->entries[folder].end = refresh->tree->count;
}

static void add_new_folder(Refresh *refresh, u32 parent, Str name) {
    u64 path_size = refresh->path.size;
    add_name(&refresh->path, name);
    OsFileStat stat;
    u32 folder;
    if (folder_now(refresh, parent, false, &stat)) {
        append_entry(refresh, parent, name, CACHED_FOLDER, stat, &folder);
        if (!refresh->failed) fill_from_listing(refresh, folder, NO_ENTRY);
        set_end(refresh, folder);
    }
    cut_path(&refresh->path, path_size);
}

// A kept folder: listed again when stale, otherwise carried over with all
// it holds, except for its own stale folders and files.
static void rebuild_folder(Refresh *refresh, u32 old_folder, u32 parent) {
    CachedEntry *old = &refresh->old.entries[old_folder];
    bool is_root = old_folder == 0;
    u64 path_size = refresh->path.size;
    if (!is_root) add_name(&refresh->path, old->name);
    bool relist = (old->flags & CACHED_STALE) && may_list(refresh);
    OsFileStat stat = old->stat;
    u32 folder;
    // A stale folder that is gone, or now reached again below itself, goes
    // with everything below it.
    bool present = !relist || folder_now(refresh, parent, is_root, &stat);
    if (present && !cache_carry(refresh->cache, refresh->tree, old, parent, &folder)) {
        refresh->failed = true;
    } else if (present) {
        CachedEntry *entry = &refresh->tree->entries[folder];
        entry->stat = stat;
        if (relist) {
            entry->flags &= (u8)~CACHED_STALE;
            fill_from_listing(refresh, folder, old_folder);
        } else {
            carry_children(refresh, old_folder, folder);
        }
        set_end(refresh, folder);
    }
    cut_path(&refresh->path, path_size);
}

RefreshResult cache_refresh(MemoryCache *cache, CachedTree *tree, FolderLister lister, void *context,
                            const std::atomic<u8> *stop) {
    // Nothing changed: the entries stand as they are.
    if (tree->count && !tree->has_stale) return REFRESH_DONE;
    Refresh refresh = {};
    refresh.stop = stop;
    refresh.cache = cache;
    refresh.tree = tree;
    refresh.lister = lister;
    refresh.context = context;
    refresh.path = strbuf_from(tree->root.size, tree->root.data);
    refresh.names = strbuf_create(4096);
    refresh.listed = array_create(sizeof(ListedName), 256);
    refresh.children = array_create(sizeof(u32), 256);
    refresh.old = cache_take_entries(tree);
    if (refresh.old.count) {
        rebuild_folder(&refresh, 0, 0);
    } else {
        OsFileStat stat;
        u32 root;
        folder_now(&refresh, 0, true, &stat);
        append_entry(&refresh, 0, S(""), CACHED_FOLDER, stat, &root);
        if (!refresh.failed) fill_from_listing(&refresh, root, NO_ENTRY);
        set_end(&refresh, root);
    }
    cache_free_entries(cache, tree, &refresh.old);
    tree->has_stale = tree->has_unwatched = false;
    for (u32 i = 0; i < tree->count; i++) {
        tree->has_stale |= (tree->entries[i].flags & CACHED_STALE) != 0;
        tree->has_unwatched |= (tree->entries[i].flags & CACHED_UNWATCHED) != 0;
    }
    strbuf_free(&refresh.path);
    strbuf_free(&refresh.names);
    if (refresh.listed.data) os_free(refresh.listed.data);
    if (refresh.children.data) os_free(refresh.children.data);
    if (refresh.failed) return REFRESH_FAILED;
    return refresh.stopped ? REFRESH_STOPPED : REFRESH_DONE;
}

// Preparing a search --------------------------------------------------------------------

static void note_drained(void *context, Str path, u32 change) {
    CachedTree **tree = (CachedTree **)context;
    if (*tree && !cache_note_change(*tree, path, change)) *tree = nullptr;
}

static bool root_replaced(const CachedTree *tree) {
    OsFileStat now;
    if (tree->count == 0 || !os_file_stat(str_of(tree->root), &now)) return false;
    const OsFileId &kept = tree->entries[0].stat.id;
    return kept.volume != now.id.volume || kept.file != now.id.file;
}

CachedTree *cache_prepare(MemoryCache *cache, Str root, FolderLister lister, void *context,
                          const std::atomic<u8> *stop, bool *stopped) {
    *stopped = false;
    CachedTree *tree = cache_tree(cache, root);
    if (!tree) return nullptr;
    bool complete = false, root_gone = false;
    if (tree->watch) {
        CachedTree *kept = tree;
        complete = os_watch_drain(tree->watch, note_drained, &kept);
        if (!kept) root_gone = true;
    }
    if (root_gone || root_replaced(tree)) {
        cache_release_tree(cache, tree);
        tree = cache_tree(cache, root);
        if (!tree) return nullptr;
    }
    if (tree->count == 0 && !tree->watch) tree->watch = os_watch_open(root);
    else cache_revalidate(tree, !complete);
    RefreshResult result = cache_refresh(cache, tree, lister, context, stop);
    if (result == REFRESH_FAILED) cache_release_tree(cache, tree);
    if (result == REFRESH_DONE) tree->listed = true;
    *stopped = result == REFRESH_STOPPED;
    return result == REFRESH_DONE ? tree : nullptr;
}
