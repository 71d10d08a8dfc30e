// Process settings, clock, sleeping, threads, monitors, the command line and
// starting other programs.
#include "platform/win32/win32.h"

#include <shellapi.h>

static i64 counter_frequency = 1;

void os_init_process() {
    LARGE_INTEGER frequency;
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0) counter_frequency = frequency.QuadPart;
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

static MonitorInfo *monitors;
static u32 monitor_count;
static u32 monitor_capacity;

static BOOL CALLBACK add_monitor(HMONITOR handle, HDC, RECT *rect, LPARAM) {
    if (monitor_count == monitor_capacity) {
        u32 capacity = monitor_capacity ? monitor_capacity * 2 : 8;
        void *grown = monitors ? os_realloc(monitors, capacity * sizeof(MonitorInfo))
                               : os_alloc(capacity * sizeof(MonitorInfo));
        if (!grown) return FALSE;
        monitors = (MonitorInfo *)grown;
        monitor_capacity = capacity;
    }
    MonitorInfo *monitor = &monitors[monitor_count++];
    *monitor = MonitorInfo{};
    monitor->x = rect->left;
    monitor->y = rect->top;
    monitor->handle = handle;
    i32 rect_w = rect->right - rect->left, rect_h = rect->bottom - rect->top;

    MONITORINFOEXW info = {};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(handle, &info)) {
        if (info.dwFlags & MONITORINFOF_PRIMARY) monitor->flags |= 1;
        monitor->work_x = info.rcWork.left;
        monitor->work_y = info.rcWork.top;
        monitor->work_w = info.rcWork.right - info.rcWork.left;
        monitor->work_h = info.rcWork.bottom - info.rcWork.top;
        monitor->name = win32_utf8(info.szDevice, -1);
        DEVMODEW mode = {};
        mode.dmSize = sizeof(mode);
        if (EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode)) {
            monitor->width = (i32)mode.dmPelsWidth;
            monitor->height = (i32)mode.dmPelsHeight;
            monitor->refresh_rate = (i32)mode.dmDisplayFrequency;
        }
    } else {
        // Without its information the whole monitor counts as work area.
        monitor->work_x = monitor->x;
        monitor->work_y = monitor->y;
        monitor->work_w = rect_w;
        monitor->work_h = rect_h;
    }
    if (monitor->width <= 0 || monitor->height <= 0) {
        monitor->width = rect_w;
        monitor->height = rect_h;
    }
    if (monitor->refresh_rate < 2) monitor->refresh_rate = 60;
    return TRUE;
}

MonitorInfo *os_get_monitors() {
    if (!monitors) {
        EnumDisplayMonitors(nullptr, nullptr, add_monitor, 0);
        // A desktop that reports no monitor still gets one record, the
        // primary screen's, for the window to be sized by.
        if (!monitor_count) {
            RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            add_monitor(nullptr, nullptr, &screen, 0);
        }
    }
    return monitors;
}

u32 os_get_monitor_count() {
    os_get_monitors();
    return monitor_count;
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

u32 os_run_process(Str command, const u8 *) {
    // The line goes to the system whole, which splits it by its own rules.
    // No literal marks are needed: Windows names cannot hold a double quote,
    // so an inserted file name or folder cannot end a quoted argument.
    wchar_t *line = win32_wide(command);
    if (!line) return 1;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    BOOL created = CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS,
                                  nullptr, nullptr, &startup, &process);
    os_free(line);
    if (!created) return 1;
    DWORD status = 1;
    if (!GetExitCodeProcess(process.hProcess, &status)) status = 1;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

Str os_default_click_template(bool right_button) {
    if (right_button) return S("explorer /select,\"{vorx_file_folder_bs}\\{vorx_file_name}\"");
    return S("\"C:/Program Files/Sublime Text/sublime_text.exe\" \"{vorx_file_folder}/{vorx_file_name}\""
             ":{vorx_row}:{vorx_column}");
}

// Windows keeps its one default editor.
u32 os_editor_templates(const Str **templates) {
    *templates = nullptr;
    return 0;
}

bool os_find_program(Str name) {
    if (name.size == 0) return false;
    wchar_t *wide = win32_wide(name);
    if (!wide) return false;
    wchar_t found[MAX_PATH];
    DWORD length = SearchPathW(nullptr, wide, L".exe", MAX_PATH, found, nullptr);
    os_free(wide);
    return length > 0 && length < MAX_PATH;
}

char **os_utf8_arguments(int argc, char **argv) {
    // main's own arguments are in the ANSI code page; take them again from
    // the UTF-16 command line, split by the runtime's rules.
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide || count != argc) return argv;
    char **arguments = (char **)os_alloc((u32)(count + 1) * sizeof(char *));
    if (!arguments) return argv;
    for (int i = 0; i < count; i++) {
        Str argument = win32_utf8(wide[i], -1);
        arguments[i] = argument.data ? argument.data : argv[i];
    }
    arguments[count] = nullptr;
    LocalFree(wide);
    return arguments;
}
