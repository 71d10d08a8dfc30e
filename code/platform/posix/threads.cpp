// Process settings, the clock, sleeps, threads and the command line over POSIX.
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os.h"
#include "platform/posix/threads.h"

// The monotonic clock counts nanoseconds: one tick is one nanosecond.
static const u64 TICKS_PER_SECOND = 1000000000ull;

void os_init_process() {}

i64 os_get_ticks() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (i64)now.tv_sec * (i64)TICKS_PER_SECOND + now.tv_nsec;
}

u64 posix_ticks_to_microseconds(u64 ticks, u64 frequency) {
    // Whole seconds and the remainder separately, so nothing overflows.
    return ticks / frequency * 1000000ull + ticks % frequency * 1000000ull / frequency;
}

u64 os_get_microseconds(u64 ticks) { return posix_ticks_to_microseconds(ticks, TICKS_PER_SECOND); }

static void sleep_for(timespec duration) {
    while (nanosleep(&duration, &duration) != 0 && errno == EINTR) {
    }
}

void os_sleep_ms(u32 ms) {
    if (ms == 0) {
        sched_yield();
        return;
    }
    sleep_for(timespec{(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L});
}

// Whole milliseconds, so that less than one only yields the processor.
void os_sleep_us(u32 us) { os_sleep_ms(us / 1000); }

struct PosixThread {
    OsThread thread; // first, so the routine's pointer is the record's address
    OsThreadRoutine routine;
};

static void *run_thread(void *record) {
    PosixThread *started = (PosixThread *)record;
    started->routine(&started->thread);
    return nullptr;
}

OsThread *os_start_thread(OsThreadRoutine routine, u64 argument) {
    PosixThread *record = (PosixThread *)os_alloc_zeroed(sizeof(PosixThread));
    if (!record) return nullptr;
    record->thread.argument = argument;
    record->routine = routine;
    pthread_t handle;
    if (pthread_create(&handle, nullptr, run_thread, record) != 0) {
        os_free(record);
        return nullptr;
    }
    // Nothing ever joins the program's threads: they end with the process.
    pthread_detach(handle);
    static_assert(sizeof(handle) <= sizeof(record->thread.handle), "pthread_t fits the handle");
    memcpy(&record->thread.handle, &handle, sizeof(handle));
    return &record->thread;
}

// Cores and waiting ------------------------------------------------------------

u32 posix_quota_cores(Str cpu_max, u32 cores) {
    // "max 100000" (no quota) or "QUOTA PERIOD", both in microseconds.
    u64 quota = 0, period = 0, at = 0;
    while (at < cpu_max.size && cpu_max.data[at] >= '0' && cpu_max.data[at] <= '9' && quota < 1000000000000ull)
        quota = quota * 10 + (u64)(cpu_max.data[at++] - '0');
    if (at == 0 || at >= cpu_max.size || cpu_max.data[at] != ' ') return cores;
    at++;
    while (at < cpu_max.size && cpu_max.data[at] >= '0' && cpu_max.data[at] <= '9' && period < 1000000000000ull)
        period = period * 10 + (u64)(cpu_max.data[at++] - '0');
    if (period == 0 || quota == 0) return cores;
    u64 allowed = (quota + period - 1) / period;
    return allowed < cores ? (u32)allowed : cores;
}

// The cgroup of this process: the line "0::/PATH" of /proc/self/cgroup
// (cgroup v2). Its folder and every one above it may hold a quota; the
// smallest holds.
static u32 apply_cgroup_quotas(u32 cores) {
    Str own = os_read_file(S("/proc/self/cgroup"));
    if (own.size > 3 && memcmp(own.data, "0::", 3) == 0) {
        const char *line_end = (const char *)memchr(own.data, '\n', own.size);
        Str path = {(line_end ? (u64)(line_end - own.data) : own.size) - 3, own.data + 3};
        const Str root = S("/sys/fs/cgroup");
        StrBuf folder = strbuf_from(root.size, root.data);
        strbuf_append(&folder, path.size, path.data);
        for (;;) {
            while (folder.size > root.size && folder.data[folder.size - 1] == '/') folder.size--;
            u64 size = folder.size;
            strbuf_append(&folder, 8, "/cpu.max");
            Str limit = os_read_file(str_of(folder));
            if (limit.data) cores = posix_quota_cores(limit, cores);
            os_free_file(&limit);
            folder.size = size;
            if (size <= root.size) break;
            folder.size = (u64)(str_find_last(str_of(folder), '/') - folder.data);
        }
        strbuf_free(&folder);
    }
    os_free_file(&own);
    return cores;
}

u32 os_usable_cores() {
    cpu_set_t set;
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    u32 cores = online > 0 ? (u32)online : 1;
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) cores = (u32)CPU_COUNT(&set);
    cores = apply_cgroup_quotas(cores);
    return cores ? cores : 1;
}

void os_wait_word(std::atomic<u32> *word, u32 expected, u32 timeout_ms) {
    static_assert(sizeof(std::atomic<u32>) == sizeof(u32), "a futex is a plain 32-bit word");
    timespec limit = {(time_t)(timeout_ms / 1000), (long)(timeout_ms % 1000) * 1000000L};
    syscall(SYS_futex, (u32 *)word, FUTEX_WAIT_PRIVATE, expected, timeout_ms == OS_WAIT_FOREVER ? nullptr : &limit,
            nullptr, 0);
}

void os_wake_word(std::atomic<u32> *word) {
    syscall(SYS_futex, (u32 *)word, FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

void os_wake_one_word(std::atomic<u32> *word) { syscall(SYS_futex, (u32 *)word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

// The command line -------------------------------------------------------------

static bool has_blank(Str text) {
    return memchr(text.data, ' ', text.size) || memchr(text.data, '\t', text.size);
}

StrBuf posix_build_command_line(u64 count, const Str *arguments) {
    StrBuf line = strbuf_create(256);
    if (count == 0) return line;
    Str program = arguments[0];
    bool quote_program = has_blank(program);
    if (quote_program) strbuf_append(&line, 1, "\"");
    strbuf_append(&line, program.size, program.data);
    if (quote_program) strbuf_append(&line, 1, "\"");
    u64 next = 1;
    if (next < count && (arguments[next].size == 0 || arguments[next].data[0] != '-')) {
        strbuf_append(&line, 2, " \"");
        strbuf_append(&line, arguments[next].size, arguments[next].data);
        strbuf_append(&line, 1, "\"");
        next++;
    }
    while (next < count && (arguments[next].size == 0 || arguments[next].data[0] != '-')) next++;
    for (; next < count; next++) {
        strbuf_append(&line, 1, " ");
        strbuf_append(&line, arguments[next].size, arguments[next].data);
    }
    while (line.size && line.data[line.size - 1] == ' ') line.data[--line.size] = 0;
    return line;
}

// The argument vector as the kernel keeps it: each argument NUL-terminated.
static StrBuf read_own_arguments() {
    StrBuf bytes = strbuf_create(4096);
    int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof(chunk))) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) strbuf_append(&bytes, (u64)n, chunk);
    }
    close(fd);
    return bytes;
}

static Str build_own_command_line() {
    StrBuf bytes = read_own_arguments();
    Array arguments = array_create(sizeof(Str), 16);
    for (u64 at = 0; at < bytes.size;) {
        u64 length = strlen(bytes.data + at);
        Str argument = {length, bytes.data + at};
        array_push(&arguments, sizeof(Str), &argument);
        at += length + 1;
    }
    StrBuf line = posix_build_command_line(arguments.count, (const Str *)arguments.data);
    if (arguments.data) os_free(arguments.data);
    strbuf_free(&bytes);
    return Str{line.size, line.data};
}

Str os_get_command_line() {
    static const Str line = build_own_command_line();
    return line;
}
