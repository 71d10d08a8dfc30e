// Files and folders over POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os.h"
#include "platform/posix/posix_path.h"

static int open_retrying(const char *path, int flags, mode_t mode = 0) {
    int fd;
    do fd = open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Reads up to `size` bytes; a file that shrank meanwhile gives fewer.
static bool read_fully(int fd, char *bytes, u64 size, u64 *got) {
    u64 done = 0;
    while (done < size) {
        ssize_t n = read(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        done += (u64)n;
    }
    *got = done;
    return true;
}

Str os_read_file(Str path) { return os_read_file_up_to(path, 0); }

Str os_read_file_up_to(Str path, u64 max_size, bool *too_large) {
    if (too_large) *too_large = false;
    PosixPath p;
    if (!to_posix_path(path, &p)) return Str{0, nullptr};
    // Devices and FIFOs are never opened: opening alone can act (wake a
    // writer, start a watchdog, raise a modem line). The open is still
    // non-blocking and fstat checks again, in case the entry was swapped.
    struct stat info;
    if (stat(p.text, &info) != 0 || !S_ISREG(info.st_mode)) return Str{0, nullptr};
    int fd = open_retrying(p.text, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Str{0, nullptr};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        close(fd);
        return Str{0, nullptr};
    }
    // The size plus the NUL after it must fit the heap's 32-bit sizes.
    if ((u64)info.st_size + 1 > 0xFFFFFFFFull || (max_size && (u64)info.st_size > max_size)) {
        if (too_large) *too_large = true;
        close(fd);
        return Str{0, nullptr};
    }
    u64 size = (u64)info.st_size;
    char *bytes = (char *)os_alloc((u32)(size + 1));
    u64 got = 0;
    if (!bytes || !read_fully(fd, bytes, size, &got)) {
        if (bytes) os_free(bytes);
        close(fd);
        return Str{0, nullptr};
    }
    close(fd);
    memset(bytes + got, 0, size + 1 - got);
    return Str{got, bytes};
}

bool os_open_file(Str path, u64 max_size, OsFile *file, bool *too_large) {
    PosixPath p;
    if (!to_posix_path(path, &p)) return false;
    int fd = open_retrying(p.text, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool opened = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0;
    *too_large = opened && max_size && (u64)info.st_size > max_size;
    if (!opened || *too_large) {
        close(fd);
        return false;
    }
    *file = OsFile{fd, (u64)info.st_size, 0};
    return true;
}

u64 os_read_block(OsFile *file, void *bytes, u64 size) {
    if (file->size && file->size - file->offset < size) size = file->size - file->offset;
    u64 got = 0;
    if (!read_fully((int)file->handle, (char *)bytes, size, &got)) return 0;
    file->offset += got;
    return got;
}

void os_close_file(OsFile *file) {
    close((int)file->handle);
    file->handle = -1;
}

void os_free_file(Str *contents) {
    if (contents->data) os_free(contents->data);
    *contents = Str{0, nullptr};
}

u32 os_write_file(Str path, u32 size, const void *bytes) {
    PosixPath p;
    if (!to_posix_path(path, &p)) return 1;
    int fd = open_retrying(p.text, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return 1;
    u64 done = 0;
    bool failed = false;
    while (done < size && !failed) {
        ssize_t n = write(fd, (const char *)bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failed = true;
        else done += (u64)n;
    }
    if (close(fd) != 0) failed = true;
    return failed ? 2 : 0;
}

u32 os_delete_file(Str path) {
    PosixPath p;
    if (!to_posix_path(path, &p)) return 1;
    if (unlink(p.text) == 0 || errno == ENOENT) return 0;
    return 1;
}

bool os_path_exists(Str path) {
    PosixPath p;
    struct stat info;
    return to_posix_path(path, &p) && stat(p.text, &info) == 0;
}

Str os_full_path(Arena *arena, Str path) {
    PosixPath p;
    if (!to_posix_path(path, &p)) return Str{0, nullptr};
    char *resolved = realpath(p.text, nullptr);
    if (!resolved) return Str{0, nullptr};
    Str copy = str_copy(arena, str_from_cstr(resolved));
    free(resolved);
    return copy;
}

bool os_file_names_fold_case() { return false; }

bool os_folder_id(Str path, OsFileId *id) {
    PosixPath p;
    struct stat info;
    if (!to_posix_path(path, &p) || stat(p.text, &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    id->volume = (u64)info.st_dev;
    id->file = (u64)info.st_ino;
    return true;
}

bool os_folder_is_kernel_view(Str path) {
    // The magic numbers of <linux/magic.h>: proc, sysfs, debugfs, tracefs,
    // securityfs, cgroup v1 and v2, bpf, pstore, configfs, efivarfs,
    // fusectl, selinuxfs, binfmt_misc.
    static const u64 KERNEL_VIEWS[] = {0x9fa0,     0x62656572, 0x64626720, 0x74726163, 0x73636673,
                                       0x27e0eb,   0x63677270, 0xcafe4a11, 0x6165676c, 0x62656570,
                                       0xde5e81e4, 0x65735543, 0xf97cff8c, 0x42494e4d};
    PosixPath p;
    struct statfs info;
    if (!to_posix_path(path, &p) || statfs(p.text, &info) != 0) return false;
    for (u64 magic : KERNEL_VIEWS) {
        if ((u64)(unsigned long)info.f_type == magic) return true;
    }
    return false;
}

// Links are followed: what a link is comes from its target. A directory
// entry carries no size, and asking for one would cost a request per file,
// so files are reported with size 0.
static u8 entry_kind(int folder_fd, const struct dirent *entry) {
    if (entry->d_type == DT_REG) return OS_ENTRY_FILE;
    if (entry->d_type == DT_DIR) return OS_ENTRY_FOLDER;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return OS_ENTRY_OTHER;
    struct stat info;
    if (fstatat(folder_fd, entry->d_name, &info, 0) != 0) return OS_ENTRY_OTHER;
    if (S_ISREG(info.st_mode)) return OS_ENTRY_FILE;
    return S_ISDIR(info.st_mode) ? OS_ENTRY_FOLDER : OS_ENTRY_OTHER;
}

void os_list_folder(Str folder, OsEntryCallback callback, void *context) {
    PosixPath p;
    if (!to_posix_path(folder, &p)) return;
    DIR *dir = opendir(p.text);
    if (!dir) return;
    int fd = dirfd(dir);
    while (struct dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        if (!callback(context, folder, Str{strlen(name), entry->d_name}, 0, entry_kind(fd, entry))) break;
    }
    closedir(dir);
}

static Str find_exe_folder() {
    char target[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", target, sizeof(target) - 1);
    if (n <= 0) n = 0;
    u64 size = (u64)n;
    u64 kept = str_offset_after_last(Str{size, target}, '/');
    if (kept) size = kept;
    char *text = (char *)os_alloc((u32)size + 1);
    if (!text) return Str{0, nullptr};
    memcpy(text, target, size);
    text[size] = 0;
    return Str{size, text};
}

Str os_exe_folder() {
    static const Str folder = find_exe_folder();
    return folder;
}

Str os_home_folder() {
    const char *home = getenv("HOME");
    return home ? Str{strlen(home), (char *)home} : Str{};
}
