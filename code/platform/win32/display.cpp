// The table of display monitors.
#include "platform/win32/win32.h"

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
    // The process is DPI aware: the screen's density is the system's.
    HDC screen = GetDC(nullptr);
    if (screen) {
        monitor->dpi = GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(nullptr, screen);
    }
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
