// Change notifications over inotify, one watch per folder, and the stat that
// revalidates entries when notifications cannot be trusted.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/os.h"
#include "platform/posix/posix_path.h"


bool os_file_stat(Str path, OsFileStat *out) {
    PosixPath p;
    struct stat info;
    if (!to_posix_path(path, &p) || stat(p.text, &info) != 0) return false;
    out->size = (u64)info.st_size;
    out->modified = (i64)info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
    out->changed = (i64)info.st_ctim.tv_sec * 1000000000 + info.st_ctim.tv_nsec;
    out->id = OsFileId{(u64)info.st_dev, (u64)info.st_ino};
    out->is_folder = S_ISDIR(info.st_mode);
    return true;
}

// Each watch descriptor stands for one folder, kept as its path relative to
// the watched folder. Descriptors are small numbers that the kernel hands
// out in increasing order, so they index the table directly.
struct WatchedFolder {
    StrBuf path;
    bool used;
};

struct OsWatch {
    int fd;
    StrBuf root;
    WatchedFolder *folders;
    u32 capacity;
    StrBuf changed; // the path being reported
};

static const u32 FOLDER_EVENTS = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                 IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

OsWatch *os_watch_open(Str folder) {
    PosixPath p;
    struct stat info;
    if (!to_posix_path(folder, &p) || stat(p.text, &info) != 0 || !S_ISDIR(info.st_mode)) return nullptr;
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return nullptr;
    OsWatch *watch = (OsWatch *)os_alloc_zeroed(sizeof(OsWatch));
    if (!watch) {
        close(fd);
        return nullptr;
    }
    watch->fd = fd;
    watch->root = strbuf_from(folder.size, folder.data);
    watch->changed = strbuf_create(256);
    return watch;
}

static void forget_folder(OsWatch *watch, int wd) {
    strbuf_free(&watch->folders[wd].path);
    watch->folders[wd].used = false;
}

void os_watch_close(OsWatch *watch) {
    if (!watch) return;
    close(watch->fd);
    for (u32 wd = 0; wd < watch->capacity; wd++) {
        if (watch->folders[wd].used) forget_folder(watch, (int)wd);
    }
    if (watch->folders) os_free(watch->folders);
    strbuf_free(&watch->root);
    strbuf_free(&watch->changed);
    os_free(watch);
}

static bool make_room(OsWatch *watch, u32 wd) {
    if (wd < watch->capacity) return true;
    u32 capacity = watch->capacity ? watch->capacity : 64;
    while (capacity <= wd) capacity *= 2;
    u64 bytes = (u64)capacity * sizeof(WatchedFolder);
    if (bytes > 0xFFFFFFFFull) return false;
    void *grown = watch->folders ? os_realloc(watch->folders, (u32)bytes) : os_alloc((u32)bytes);
    if (!grown) return false;
    watch->folders = (WatchedFolder *)grown;
    memset(watch->folders + watch->capacity, 0, (capacity - watch->capacity) * sizeof(WatchedFolder));
    watch->capacity = capacity;
    return true;
}

bool os_watch_folder(OsWatch *watch, Str folder) {
    Str root = str_of(watch->root);
    if (folder.size < root.size || memcmp(folder.data, root.data, root.size) != 0) return false;
    Str relative = {folder.size - root.size, folder.data + root.size};
    bool root_ends_in_slash = root.size && root.data[root.size - 1] == '/';
    if (relative.size && !root_ends_in_slash) {
        if (relative.data[0] != '/') return false;
        relative = Str{relative.size - 1, relative.data + 1};
    }
    PosixPath p;
    if (!to_posix_path(folder, &p)) return false;
    int wd = inotify_add_watch(watch->fd, p.text, FOLDER_EVENTS);
    if (wd < 0 || !make_room(watch, (u32)wd)) return false;
    WatchedFolder *entry = &watch->folders[wd];
    // The kernel gives the same descriptor to a folder reached again through
    // a link: its events can carry only one of its paths.
    if (entry->used) return str_equal(str_of(entry->path), relative);
    entry->path = strbuf_from(relative.size, relative.data);
    entry->used = true;
    return true;
}

// A renamed or deleted folder's watches (its own and those below it) go, so
// that no event is reported under a path that no longer holds it.
static void forget_tree(OsWatch *watch, Str relative) {
    for (u32 wd = 0; wd < watch->capacity; wd++) {
        WatchedFolder *entry = &watch->folders[wd];
        if (!entry->used) continue;
        Str path = str_of(entry->path);
        bool below = relative.size == 0 ||
                     (path.size >= relative.size && memcmp(path.data, relative.data, relative.size) == 0 &&
                      (path.size == relative.size || path.data[relative.size] == '/'));
        if (!below) continue;
        inotify_rm_watch(watch->fd, (int)wd);
        forget_folder(watch, (int)wd);
    }
}

static void report(OsWatch *watch, const inotify_event *event, OsChangeCallback callback, void *context) {
    if (event->wd < 0 || (u32)event->wd >= watch->capacity || !watch->folders[event->wd].used) return;
    if (event->mask & IN_IGNORED) {
        forget_folder(watch, event->wd);
        return;
    }
    StrBuf *path = &watch->changed;
    strbuf_set(path, str_of(watch->folders[event->wd].path));
    bool self = event->mask & (IN_DELETE_SELF | IN_MOVE_SELF);
    if (!self && event->len) {
        if (path->size) strbuf_append(path, 1, "/");
        strbuf_append(path, strlen(event->name), event->name);
    }
    bool is_folder = self || (event->mask & IN_ISDIR);
    bool entry = self || (event->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO));
    u32 change = (entry ? OS_CHANGE_ENTRY : OS_CHANGE_CONTENTS) | (is_folder ? (u32)OS_CHANGE_FOLDER : 0u);
    if (is_folder && (self || (event->mask & (IN_DELETE | IN_MOVED_FROM)))) forget_tree(watch, str_of(*path));
    callback(context, str_of(*path), change);
}

bool os_watch_drain(OsWatch *watch, OsChangeCallback callback, void *context) {
    bool complete = true;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        ssize_t got = read(watch->fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // EAGAIN: nothing more has arrived; anything else breaks the watch.
            if (got == 0 || errno != EAGAIN) complete = false;
            return complete;
        }
        for (ssize_t at = 0; at < got;) {
            const inotify_event *event = (const inotify_event *)(buffer + at);
            if (event->mask & IN_Q_OVERFLOW) complete = false;
            else report(watch, event, callback, context);
            at += (ssize_t)(sizeof(inotify_event) + event->len);
        }
    }
}
