// The window over SDL: creation, the translation of SDL's events into the
// layer's events, the cursor and the presentation of the canvas.
#include <cstdlib>
#include <cstring>

#include "platform/sdl/sdl_layer.h"

// Windows' default double-click rule, which the program was tuned for:
// the same button again within 500 ms and less than 4 pixels away.
static const u32 DOUBLE_CLICK_MS = 500;
static const i32 DOUBLE_CLICK_DISTANCE = 4;

// Pure rules ----------------------------------------------------------------

// One code point from the front of text; advances *at past it.
static u32 decode_utf8(Str text, u64 *at) {
    const u32 REPLACEMENT = 0xFFFD;
    u8 lead = (u8)text.data[*at];
    u32 length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || *at + length > text.size) {
        *at += 1;
        return length == 1 ? lead : REPLACEMENT;
    }
    u32 point = length == 1 ? lead : lead & (0x7F >> length);
    for (u32 i = 1; i < length; i++) {
        u8 next = (u8)text.data[*at + i];
        if ((next & 0xC0) != 0x80) {
            *at += i;
            return REPLACEMENT;
        }
        point = point << 6 | (next & 0x3F);
    }
    *at += length;
    static const u32 smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    bool valid = point >= smallest[length] && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
    return valid ? point : REPLACEMENT;
}

u32 sdl_utf8_to_utf16(Str text, u16 *units, u32 max_units) {
    u32 count = 0;
    u64 at = 0;
    while (at < text.size) {
        u32 point = decode_utf8(text, &at);
        if (point < 0x10000) {
            if (count + 1 > max_units) break;
            units[count++] = (u16)point;
        } else {
            if (count + 2 > max_units) break;
            point -= 0x10000;
            units[count++] = (u16)(0xD800 + (point >> 10));
            units[count++] = (u16)(0xDC00 + (point & 0x3FF));
        }
    }
    return count;
}

// Window records ---------------------------------------------------------------

static OsWindow *find_window(u32 window_id) {
    for (u64 i = 0; i < sdl.open_windows.count; i++) {
        OsWindow *window = *array_at<OsWindow *>(sdl.open_windows, i);
        if (SDL_GetWindowID((SDL_Window *)window->handle) == window_id) return window;
    }
    return nullptr;
}

static bool is_open(OsWindow *window) { return window && (window->flags & OS_WINDOW_OPEN); }

static void refresh_rectangles(OsWindow *window) {
    SDL_Window *handle = (SDL_Window *)window->handle;
    SDL_GetWindowPosition(handle, &window->client_x, &window->client_y);
    SDL_GetWindowSize(handle, &window->client_w, &window->client_h);
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(handle, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    window->window_x = window->client_x - left;
    window->window_y = window->client_y - top;
    window->window_w = window->client_w + left + right;
    window->window_h = window->client_h + top + bottom;
}

static void fit_canvas(OsWindow *window) {
    if (window->flags & OS_WINDOW_CANVAS) canvas_resize(&window->canvas, window->client_w, window->client_h);
}

static void deliver(u8 kind, OsWindow *window) {
    sdl.event_record.kind = kind;
    sdl.event_record.window = window;
    if (sdl.event_callback) sdl.event_callback(&sdl.event_record);
}

// The one way a window ends, whatever asked for it.
static void close_window(OsWindow *window) {
    if (!is_open(window)) return;
    window->flags &= ~OS_WINDOW_OPEN;
    if (window->flags & OS_WINDOW_CANVAS) {
        os_free(window->canvas.pixels);
        window->flags &= ~OS_WINDOW_CANVAS;
        window->canvas = Canvas{};
    }
    SDL_DestroyWindow((SDL_Window *)window->handle);
    for (u64 i = 0; i < sdl.open_windows.count; i++) {
        if (*array_at<OsWindow *>(sdl.open_windows, i) != window) continue;
        memmove(array_at<OsWindow *>(sdl.open_windows, i), array_at<OsWindow *>(sdl.open_windows, i + 1),
                (sdl.open_windows.count - i - 1) * sizeof(OsWindow *));
        sdl.open_windows.count--;
        break;
    }
    deliver(OS_EVENT_WINDOW_CLOSE, window);
}

static void load_cursors() {
    if (sdl.cursors_loaded || !sdl_video_ready()) return;
    // SDL has no help cursor; the arrow stands in for it.
    static const SDL_SystemCursor system_cursors[13] = {
        SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_HAND,     SDL_SYSTEM_CURSOR_WAIT,
        SDL_SYSTEM_CURSOR_IBEAM,    SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_NO,      SDL_SYSTEM_CURSOR_ARROW,
        SDL_SYSTEM_CURSOR_SIZEALL,  SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_SIZENS,   SDL_SYSTEM_CURSOR_SIZENWSE,
        SDL_SYSTEM_CURSOR_SIZENESW,
    };
    for (int kind = 1; kind <= 12; kind++) sdl.cursors[kind] = SDL_CreateSystemCursor(system_cursors[kind]);
    sdl.cursors_loaded = true;
}

// Operations --------------------------------------------------------------------

OsWindow *os_create_window(i32 width, i32 height, Str title, u16 flags) {
    if (!sdl_video_ready()) return nullptr;
    load_cursors();
    char *title_text = (char *)os_alloc((u32)title.size + 1);
    if (!title_text) return nullptr;
    if (title.size) memcpy(title_text, title.data, title.size);
    title_text[title.size] = 0;
    u32 window_flags = SDL_WINDOW_RESIZABLE | (flags & OS_WINDOW_CREATE_HIDDEN ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    SDL_Window *handle = SDL_CreateWindow(title.size ? title_text : "Window", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, width, height, window_flags);
    os_free(title_text);
    if (!handle) return nullptr;
    OsWindow *window = (OsWindow *)os_alloc_zeroed(sizeof(OsWindow));
    if (!window) {
        SDL_DestroyWindow(handle);
        return nullptr;
    }
    if (!sdl.open_windows.capacity) sdl.open_windows = array_create(sizeof(OsWindow *), 4);
    array_push(&sdl.open_windows, sizeof(OsWindow *), &window);
    window->flags = flags | OS_WINDOW_OPEN | OS_WINDOW_FOCUSED;
    window->handle = handle;
    refresh_rectangles(window);
    fit_canvas(window);
    return window;
}

void os_set_event_callback(OsEventCallback callback) { sdl.event_callback = callback; }

void os_show_window(OsWindow *window, bool show) {
    if (!is_open(window)) return;
    if (show) {
        SDL_ShowWindow((SDL_Window *)window->handle);
    } else {
        SDL_HideWindow((SDL_Window *)window->handle);
    }
}

// Centres the outer rectangle on the work area's size; the work area's own
// origin is not added.
void os_center_window(OsWindow *window, const MonitorInfo *monitor) {
    if (!is_open(window) || !monitor) return;
    refresh_rectangles(window);
    i32 left = monitor->work_w / 2 - window->window_w / 2;
    i32 top = monitor->work_h / 2 - window->window_h / 2;
    SDL_SetWindowPosition((SDL_Window *)window->handle, left + (window->client_x - window->window_x),
                          top + (window->client_y - window->window_y));
    refresh_rectangles(window);
}

u32 os_pump_messages() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
    u32 count = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        sdl_handle_event(&event);
        count++;
    }
    return count;
}

void os_wait_for_messages(u32 timeout_ms) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    // Waiting with no event record leaves the event in the queue for the pump.
    if (timeout_ms == OS_WAIT_FOREVER) SDL_WaitEvent(nullptr);
    else SDL_WaitEventTimeout(nullptr, (int)(timeout_ms < 0x7FFFFFFF ? timeout_ms : 0x7FFFFFFF));
}

// The wake is an event of no window, which the pump counts and drops.
void os_wake_main_thread() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event wake = {};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
}

// The canvas is XRGB to the copy: the alpha byte does not reach the screen.
void os_present_canvas(OsWindow *window) {
    if (!is_open(window) || !(window->flags & OS_WINDOW_CANVAS) || !window->canvas.pixels) return;
    SDL_Window *handle = (SDL_Window *)window->handle;
    // Taken anew every time: SDL replaces the surface after a resize.
    SDL_Surface *surface = SDL_GetWindowSurface(handle);
    if (!surface) return;
    const Canvas &canvas = window->canvas;
    int width = SDL_min(canvas.width, surface->w);
    int height = SDL_min(canvas.height, surface->h);
    if (width <= 0 || height <= 0) return;
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, canvas.pixels, canvas.width * 4,
                      surface->format->format, surface->pixels, surface->pitch);
    SDL_UpdateWindowSurface(handle);
}

void os_set_cursor(u8 kind) {
    load_cursors();
    if (kind >= 32 || kind == sdl.shown_cursor) return;
    sdl.shown_cursor = kind;
    if (sdl.cursors[kind]) {
        SDL_SetCursor(sdl.cursors[kind]);
        SDL_ShowCursor(SDL_ENABLE);
    } else {
        SDL_ShowCursor(SDL_DISABLE);
    }
}

// Event translation ----------------------------------------------------------------

static void remember_pointer(OsWindow *window, i32 x, i32 y) {
    sdl.pointer_x = window->client_x + x;
    sdl.pointer_y = window->client_y + y;
}

static void on_motion(OsWindow *window, const SDL_MouseMotionEvent &motion) {
    remember_pointer(window, motion.x, motion.y);
    sdl.event_record.mouse.x = sdl.pointer_x;
    sdl.event_record.mouse.y = sdl.pointer_y;
    if (window->pointer_flags & 1) {
        deliver(OS_EVENT_MOUSE_MOVE, window);
    } else {
        window->pointer_flags |= 1;
        deliver(OS_EVENT_MOUSE_ENTER, window);
    }
}

static void on_button(OsWindow *window, const SDL_MouseButtonEvent &button) {
    int index = button.button == SDL_BUTTON_LEFT ? 0 : button.button == SDL_BUTTON_MIDDLE ? 1
              : button.button == SDL_BUTTON_RIGHT ? 2 : -1;
    if (index < 0) return;
    remember_pointer(window, button.x, button.y);
    u8 state = OS_STATE_RELEASED;
    if (button.state == SDL_PRESSED) {
        // The mouse stays with the window until the last button is up.
        if (!sdl.held_buttons) SDL_CaptureMouse(SDL_TRUE);
        sdl.held_buttons |= 1 << index;
        ClickMemory &memory = sdl.clicks[index];
        bool second = memory.armed && button.timestamp - memory.time < DOUBLE_CLICK_MS &&
                      abs(button.x - memory.x) < DOUBLE_CLICK_DISTANCE &&
                      abs(button.y - memory.y) < DOUBLE_CLICK_DISTANCE;
        memory = second ? ClickMemory{} : ClickMemory{true, button.timestamp, button.x, button.y};
        state = second ? OS_STATE_DOUBLE_CLICK : OS_STATE_PRESSED;
    } else {
        sdl.held_buttons &= ~(1 << index);
        if (!sdl.held_buttons) SDL_CaptureMouse(SDL_FALSE);
    }
    sdl.event_record.button.button = (u16)(OS_KEY_MOUSE_LEFT + index);
    sdl.event_record.button.x = sdl.pointer_x;
    sdl.event_record.button.y = sdl.pointer_y;
    sdl.event_record.button.state = state;
    deliver(OS_EVENT_MOUSE_BUTTON, window);
}

// Only the direction counts, however fine the wheel's steps.
static void on_wheel(OsWindow *window, const SDL_MouseWheelEvent &wheel) {
    f32 amount = wheel.preciseY != 0 ? wheel.preciseY : (f32)wheel.y;
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
    if (amount == 0) return; // a sideways turn
    remember_pointer(window, wheel.mouseX, wheel.mouseY);
    sdl.event_record.wheel.x = sdl.pointer_x;
    sdl.event_record.wheel.y = sdl.pointer_y;
    sdl.event_record.wheel.steps = amount < 0 ? -1 : 1;
    deliver(OS_EVENT_MOUSE_WHEEL, window);
}

static void deliver_char(OsWindow *window, u32 code) {
    sdl.event_record.character.code = code;
    deliver(OS_EVENT_CHAR, window);
}

// SDL types no text for Enter, Tab and Escape; the program expects their
// characters after the key, as Windows sends them (Backspace has none).
static void on_key(OsWindow *window, const SDL_KeyboardEvent &key) {
    u16 code = sdl_virtual_key(key.keysym.sym, key.keysym.scancode, (key.keysym.mod & KMOD_NUM) != 0);
    if (!code) return;
    bool pressed = key.state == SDL_PRESSED;
    sdl.event_record.key.key = code;
    sdl.event_record.key.state = !pressed ? OS_STATE_RELEASED : key.repeat ? OS_STATE_REPEAT : OS_STATE_PRESSED;
    deliver(OS_EVENT_KEY, window);
    if (!pressed || (key.keysym.mod & KMOD_ALT)) return;
    if (code == OS_KEY_ENTER) deliver_char(window, 10);
    if (code == OS_KEY_TAB) deliver_char(window, 9);
    if (code == OS_KEY_ESCAPE) deliver_char(window, 27);
}

static void on_text(OsWindow *window, const SDL_TextInputEvent &text) {
    u16 units[sizeof text.text * 2];
    u32 count = sdl_utf8_to_utf16(str_from_cstr(text.text), units, sizeof units / sizeof units[0]);
    for (u32 i = 0; i < count; i++) deliver_char(window, units[i]);
}

static void on_window_event(OsWindow *window, const SDL_WindowEvent &change) {
    switch (change.event) {
    case SDL_WINDOWEVENT_MOVED:
        refresh_rectangles(window);
        sdl.event_record.move.x = (u16)change.data1;
        sdl.event_record.move.y = (u16)change.data2;
        deliver(OS_EVENT_WINDOW_MOVE, window);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        refresh_rectangles(window);
        fit_canvas(window);
        sdl.event_record.resize.width = (u16)change.data1;
        sdl.event_record.resize.height = (u16)change.data2;
        deliver(OS_EVENT_WINDOW_RESIZE, window);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST: {
        bool gained = change.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        window->flags = gained ? window->flags | OS_WINDOW_FOCUSED : window->flags & ~OS_WINDOW_FOCUSED;
        sdl.event_record.focus.gained = gained;
        deliver(OS_EVENT_WINDOW_FOCUS, window);
        break;
    }
    case SDL_WINDOWEVENT_LEAVE:
        window->pointer_flags &= ~1;
        sdl.event_record.mouse.x = sdl.pointer_x;
        sdl.event_record.mouse.y = sdl.pointer_y;
        deliver(OS_EVENT_MOUSE_LEAVE, window);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        close_window(window);
        break;
    }
}

// SDL hands over a drop file by file between a begin and a complete event;
// the program gets it as one list.
static void on_drop(const SDL_DropEvent &drop) {
    OsWindow *window = find_window(drop.windowID);
    if (drop.type == SDL_DROPBEGIN) {
        sdl.drop_names.size = 0;
        sdl.drop_count = 0;
    } else if (drop.type == SDL_DROPFILE && drop.file) {
        u64 start = sdl.drop_names.size;
        strbuf_append(&sdl.drop_names, strlen(drop.file) + 1, drop.file);
        for (u64 i = start; i < sdl.drop_names.size; i++) {
            if (sdl.drop_names.data[i] == '\\') sdl.drop_names.data[i] = '/';
        }
        sdl.drop_count++;
    } else if (drop.type == SDL_DROPCOMPLETE) {
        strbuf_append(&sdl.drop_names, 1, "");
        if (window) {
            sdl.event_record.drop.x = sdl.pointer_x - window->client_x;
            sdl.event_record.drop.y = sdl.pointer_y - window->client_y;
            sdl.event_record.drop.names = sdl.drop_names.data;
            sdl.event_record.drop.count = sdl.drop_count;
            deliver(OS_EVENT_FILE_DROP, window);
        }
        strbuf_free(&sdl.drop_names);
        sdl.drop_count = 0;
    }
    SDL_free(drop.file);
}

void sdl_handle_event(const SDL_Event *event) {
    switch (event->type) {
    case SDL_QUIT:
        while (sdl.open_windows.count) close_window(*array_at<OsWindow *>(sdl.open_windows, sdl.open_windows.count - 1));
        return;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE:
        on_drop(event->drop);
        return;
    }
    // Every other event we use names its window; events for windows that
    // are not ours, or no longer open, are dropped.
    OsWindow *window = find_window(event->window.windowID);
    if (!window) return;
    switch (event->type) {
    case SDL_MOUSEMOTION: on_motion(window, event->motion); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: on_button(window, event->button); break;
    case SDL_MOUSEWHEEL: on_wheel(window, event->wheel); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: on_key(window, event->key); break;
    case SDL_TEXTINPUT: on_text(window, event->text); break;
    case SDL_WINDOWEVENT: on_window_event(window, event->window); break;
    }
}
