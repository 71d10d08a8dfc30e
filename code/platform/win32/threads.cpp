// Process settings, the clock, sleeps, threads and the command line.
#include "platform/win32/win32.h"

#include <mmsystem.h>

static i64 counter_frequency = 1;

void os_init_process() {
    LARGE_INTEGER frequency;
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0) counter_frequency = frequency.QuadPart;
    // Waits with a timeout end within a millisecond of it, not at the next
    // 15.6 ms tick: the frame loop waits for the next frame's time.
    timeBeginPeriod(1);
    if (!SetProcessDPIAware()) os_print("Error: failed to set DPI awareness\n");
}

i64 os_get_ticks() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

u64 os_get_microseconds(u64 ticks) {
    // Whole seconds and the remainder apart, so no tick count overflows.
    u64 frequency = (u64)counter_frequency;
    return ticks / frequency * 1000000 + ticks % frequency * 1000000 / frequency;
}

void os_sleep_us(u32 us) { SleepEx(us / 1000, TRUE); }

void os_sleep_ms(u32 ms) { SleepEx(ms, TRUE); }

// The public record first, so the thread's own routine finds both.
struct Win32Thread {
    OsThread thread;
    OsThreadRoutine routine;
};

static DWORD WINAPI run_thread(void *record) {
    Win32Thread *started = (Win32Thread *)record;
    started->routine(&started->thread);
    return 0;
}

OsThread *os_start_thread(OsThreadRoutine routine, u64 argument) {
    Win32Thread *record = (Win32Thread *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Win32Thread));
    if (!record) return nullptr;
    record->thread.argument = argument;
    record->routine = routine;
    // The handle is stored before the routine may look at it.
    HANDLE handle = CreateThread(nullptr, 0, run_thread, record, CREATE_SUSPENDED, nullptr);
    if (!handle) {
        HeapFree(GetProcessHeap(), 0, record);
        return nullptr;
    }
    record->thread.handle = handle;
    ResumeThread(handle);
    return &record->thread;
}

Str os_get_command_line() {
    static Str command_line;
    static bool taken;
    if (taken) return command_line;
    taken = true;
    Str line = win32_utf8(GetCommandLineW(), -1);
    if (!line.data) return command_line;
    while (line.size && line.data[line.size - 1] == ' ') line.size--;
    line.data[line.size] = 0;
    if (line.size) command_line = line;
    else os_free(line.data);
    return command_line;
}

u32 os_usable_cores() {
    DWORD_PTR process = 0, system = 0;
    u32 cores = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) cores = (u32)__builtin_popcountll(process);
    if (cores == 0) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        cores = info.dwNumberOfProcessors;
    }
    return cores ? cores : 1;
}

void os_wait_word(std::atomic<u32> *word, u32 expected, u32 timeout_ms) {
    WaitOnAddress((volatile void *)word, &expected, sizeof(u32), timeout_ms == OS_WAIT_FOREVER ? INFINITE : timeout_ms);
}

void os_wake_word(std::atomic<u32> *word) { WakeByAddressAll((void *)word); }

void os_wake_one_word(std::atomic<u32> *word) { WakeByAddressSingle((void *)word); }
