// SDL's video subsystem and the table of display sdl.monitors.
#include <cstring>

#include "platform/sdl/sdl_layer.h"

SdlLayer sdl;

bool sdl_video_ready() {
    if (sdl.video_state == 0) {
        // Without this SDL backs the window surface with OpenGL: slower to
        // start, far more memory, and the X window is made anew after the
        // first frame.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // A search tool has no business keeping the screen saver away.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        bool driver_chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr;
        sdl.video_state = SDL_Init(SDL_INIT_VIDEO) == 0 ? 1 : 2;
        // Without a display SDL falls back to drivers that show nothing; a
        // window nobody can see is no window, unless asked for by name.
        const char *driver = sdl.video_state == 1 ? SDL_GetCurrentVideoDriver() : nullptr;
        if (driver && !driver_chosen && (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy"))) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            sdl.video_state = 2;
        }
    }
    return sdl.video_state == 1;
}

static Str heap_copy(const char *text) {
    u64 size = text ? strlen(text) : 0;
    char *bytes = (char *)os_alloc((u32)size + 1);
    if (!bytes) return Str{};
    memcpy(bytes, text, size);
    bytes[size] = 0;
    return Str{size, bytes};
}

static MonitorInfo describe_display(int index) {
    MonitorInfo monitor = {};
    monitor.flags = index == 0 ? 1 : 0; // SDL lists the primary display first
    monitor.handle = (void *)(intptr_t)index;
    SDL_Rect bounds = {};
    SDL_GetDisplayBounds(index, &bounds);
    monitor.x = bounds.x;
    monitor.y = bounds.y;
    SDL_Rect usable = bounds;
    if (SDL_GetDisplayUsableBounds(index, &usable) != 0) usable = bounds;
    monitor.work_x = usable.x;
    monitor.work_y = usable.y;
    monitor.work_w = usable.w;
    monitor.work_h = usable.h;
    SDL_DisplayMode mode = {};
    SDL_GetCurrentDisplayMode(index, &mode);
    bool has_size = mode.w > 0 && mode.h > 0;
    monitor.width = has_size ? mode.w : bounds.w;
    monitor.height = has_size ? mode.h : bounds.h;
    monitor.refresh_rate = mode.refresh_rate < 2 ? 60 : mode.refresh_rate;
    monitor.name = heap_copy(SDL_GetDisplayName(index));
    float diagonal = 0, horizontal = 0, vertical = 0;
    if (SDL_GetDisplayDPI(index, &diagonal, &horizontal, &vertical) == 0 && horizontal > 0 && horizontal < 10000) {
        monitor.dpi = (i32)(horizontal + 0.5f);
    }
    return monitor;
}

static void fill_monitor_table() {
    if (sdl.monitors.capacity) return;
    sdl.monitors = array_create(sizeof(MonitorInfo), 8);
    if (!sdl_video_ready()) return;
    int count = SDL_GetNumVideoDisplays();
    for (int index = 0; index < count; index++) {
        MonitorInfo monitor = describe_display(index);
        array_push(&sdl.monitors, sizeof(MonitorInfo), &monitor);
    }
}

// Without any display the callers still get a record to read: no work area,
// the usual 60 Hz.
MonitorInfo *os_get_monitors() {
    fill_monitor_table();
    return sdl.monitors.count ? array_at<MonitorInfo>(sdl.monitors, 0) : &sdl.no_monitor;
}

u32 os_get_monitor_count() {
    fill_monitor_table();
    return (u32)sdl.monitors.count;
}
