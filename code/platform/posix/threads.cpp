// Process settings, the clock, sleeps, threads and the command line over POSIX.
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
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
