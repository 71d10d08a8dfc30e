#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/os.h"

// Writes every byte, resuming after short writes and interrupted calls.
static bool write_all(int fd, const u8 *bytes, u32 size) {
    while (size > 0) {
        ssize_t written = write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= (u32)written;
    }
    return true;
}

// Creates "<path>.<pid>-<n>.tmp" next to the file, a name no other process
// uses; returns the descriptor or -1 and leaves the name in temp_path.
// os_remove_replace_leftovers reads the same form.
static int create_temp_file(const char *path, char *temp_path, size_t capacity) {
    static u32 counter;
    for (int attempt = 0; attempt < 100; attempt++) {
        int length = snprintf(temp_path, capacity, "%s.%ld-%u.tmp", path, (long)getpid(), counter++);
        if (length < 0 || (size_t)length >= capacity) return -1;
        int fd = open(temp_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

u32 os_replace_file(Str path, u32 size, const void *bytes) {
    if (path.size == 0 || memchr(path.data, 0, path.size)) return 1;
    char target[4096];
    char temp_path[4096 + 64];
    if (path.size >= sizeof(target)) return 1;
    memcpy(target, path.data, path.size);
    target[path.size] = 0;

    int fd = create_temp_file(target, temp_path, sizeof(temp_path));
    if (fd < 0) return 1;
    // The new file keeps the permissions the user gave the old one.
    struct stat old_file;
    if (stat(target, &old_file) == 0) fchmod(fd, old_file.st_mode & 07777);

    bool ok = write_all(fd, (const u8 *)bytes, size) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp_path, target) == 0) return 0;
    unlink(temp_path);
    return 2;
}

// The process id of a name "<base>.<pid>-<n>.tmp", or -1 for any other name.
static long leftover_pid(const char *name, const char *base, size_t base_length) {
    if (strncmp(name, base, base_length) != 0 || name[base_length] != '.') return -1;
    const char *at = name + base_length + 1;
    long pid = 0;
    int digits = 0;
    for (; *at >= '0' && *at <= '9'; at++, digits++) {
        if (digits == 9) return -1; // beyond any process id
        pid = pid * 10 + (*at - '0');
    }
    if (digits == 0 || *at++ != '-') return -1;
    if (*at < '0' || *at > '9') return -1;
    while (*at >= '0' && *at <= '9') at++;
    return strcmp(at, ".tmp") == 0 ? pid : -1;
}

void os_remove_replace_leftovers(Str path) {
    char folder[4096];
    if (path.size == 0 || path.size >= sizeof(folder) || memchr(path.data, 0, path.size)) return;
    memcpy(folder, path.data, path.size);
    folder[path.size] = 0;
    // The folder to list and the file's name in it.
    char *slash = strrchr(folder, '/');
    const char *name = slash ? slash + 1 : folder;
    const char *listed = ".";
    if (slash == folder) {
        listed = "/";
    } else if (slash) {
        *slash = 0;
        listed = folder;
    }
    DIR *dir = opendir(listed);
    if (!dir) return;
    size_t name_length = strlen(name);
    while (struct dirent *entry = readdir(dir)) {
        long pid = leftover_pid(entry->d_name, name, name_length);
        if (pid < 0) continue;
        bool ended = pid == (long)getpid() || (kill((pid_t)pid, 0) != 0 && errno == ESRCH);
        if (ended) unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}
