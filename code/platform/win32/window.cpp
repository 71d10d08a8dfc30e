// The window, its messages turned into OsEvents, the cursor and the copy of
// the canvas to the window.
#include "platform/win32/win32.h"

#include <shellapi.h>

// Set by os_wake_main_thread, taken by the wait; made with the first window.
static std::atomic<HANDLE> wake_event{nullptr};

static OsEventCallback event_callback;
static OsEvent event;

static OsWindow **open_windows;
static u32 open_window_count;
static u32 open_window_capacity;

static HINSTANCE class_module;
static const wchar_t WINDOW_CLASS[] = L"nimb_sharedWindowClass";

// Per mouse button (left, middle, right): the last press that counted as a
// single click, in message time and client coordinates.
struct ClickMemory {
    DWORD time;
    i32 x, y;
};
static ClickMemory last_click[3];

static HCURSOR cursors[32];
static bool cursors_loaded;

static void load_cursors() {
    if (cursors_loaded) return;
    cursors_loaded = true;
    const wchar_t *names[] = {IDC_ARROW,  IDC_HAND,   IDC_WAIT,   IDC_IBEAM,  IDC_CROSS,    IDC_NO,
                              IDC_HELP,   IDC_SIZEALL, IDC_SIZEWE, IDC_SIZENS, IDC_SIZENWSE, IDC_SIZENESW};
    for (u32 i = 0; i < sizeof(names) / sizeof(names[0]); i++) cursors[i + 1] = LoadCursorW(nullptr, names[i]);
}

void os_set_cursor(u8 kind) {
    load_cursors();
    if (kind < 32) SetCursor(cursors[kind]);
}

static void fit_canvas(OsWindow *window) { canvas_resize(&window->canvas, window->client_w, window->client_h); }

static void read_rectangles(OsWindow *window) {
    HWND handle = (HWND)window->handle;
    RECT outer, client;
    GetWindowRect(handle, &outer);
    GetClientRect(handle, &client);
    POINT origin = {0, 0};
    ClientToScreen(handle, &origin);
    window->window_x = outer.left;
    window->window_y = outer.top;
    window->window_w = outer.right - outer.left;
    window->window_h = outer.bottom - outer.top;
    window->client_x = origin.x;
    window->client_y = origin.y;
    window->client_w = client.right - client.left;
    window->client_h = client.bottom - client.top;
}

static OsWindow *find_window(HWND handle) {
    for (u32 i = 0; i < open_window_count; i++)
        if (open_windows[i]->handle == handle) return open_windows[i];
    return nullptr;
}

static bool add_open_window(OsWindow *window) {
    if (open_window_count == open_window_capacity) {
        u32 capacity = open_window_capacity ? open_window_capacity * 2 : 4;
        void *grown = open_windows ? os_realloc(open_windows, capacity * sizeof(OsWindow *))
                                   : os_alloc(capacity * sizeof(OsWindow *));
        if (!grown) return false;
        open_windows = (OsWindow **)grown;
        open_window_capacity = capacity;
    }
    open_windows[open_window_count++] = window;
    return true;
}

static void remove_open_window(OsWindow *window) {
    for (u32 i = 0; i < open_window_count; i++) {
        if (open_windows[i] != window) continue;
        for (u32 j = i + 1; j < open_window_count; j++) open_windows[j - 1] = open_windows[j];
        open_window_count--;
        return;
    }
}

static void deliver() {
    if (event_callback) event_callback(&event);
}

static POINT cursor_position() {
    POINT point = {0, 0};
    GetCursorPos(&point);
    return point;
}

static void deliver_mouse(u8 kind) {
    POINT point = cursor_position();
    event.kind = kind;
    event.mouse.x = point.x;
    event.mouse.y = point.y;
    deliver();
}

static void deliver_button(u32 button, u8 state) {
    POINT point = cursor_position();
    event.kind = OS_EVENT_MOUSE_BUTTON;
    event.button.button = (u16)(OS_KEY_MOUSE_LEFT + button);
    event.button.x = point.x;
    event.button.y = point.y;
    event.button.state = state;
    deliver();
}

// A press is the second of a double click when it comes within the system's
// double-click time and rectangle of the button's last single click.
static u8 press_state(u32 button, DWORD time, i32 x, i32 y) {
    ClickMemory *last = &last_click[button];
    i32 dx = x - last->x, dy = y - last->y;
    if (dx < 0) dx = -dx;
    if (dy < 0) dy = -dy;
    bool in_time = time < (DWORD)(last->time + GetDoubleClickTime());
    if (in_time && dx < GetSystemMetrics(SM_CXDOUBLECLK) && dy < GetSystemMetrics(SM_CYDOUBLECLK)) {
        last->time = 0;
        return OS_STATE_DOUBLE_CLICK;
    }
    *last = ClickMemory{time, x, y};
    return OS_STATE_PRESSED;
}

static void deliver_drop(HDROP drop) {
    POINT point = {0, 0};
    DragQueryPoint(drop, &point);
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    u64 units = 0;
    for (UINT i = 0; i < count; i++) units += DragQueryFileW(drop, i, nullptr, 0);
    // Up to 4 bytes per unit, a NUL per name and the closing NUL.
    u64 capacity = units * 4 + count + 1;
    char *names = capacity < 0xFFFFFFFF ? (char *)os_alloc((u32)capacity) : nullptr;
    if (!names) return;
    u64 used = 0;
    wchar_t name[1024];
    for (UINT i = 0; i < count; i++) {
        UINT length = DragQueryFileW(drop, i, name, 1024);
        int size = length ? WideCharToMultiByte(CP_UTF8, 0, name, (int)length, names + used,
                                                (int)(capacity - 1 - used), nullptr, nullptr)
                          : 0;
        win32_forward_slashes(Str{(u64)size, names + used});
        used += size;
        names[used++] = 0;
    }
    names[used] = 0;
    event.kind = OS_EVENT_FILE_DROP;
    event.drop.x = point.x;
    event.drop.y = point.y;
    event.drop.names = names;
    event.drop.count = count;
    deliver();
    os_free(names);
}

static void close_window(OsWindow *window) {
    window->flags &= ~OS_WINDOW_OPEN;
    if (window->flags & OS_WINDOW_CANVAS) {
        os_free(window->canvas.pixels);
        window->flags &= ~OS_WINDOW_CANVAS;
        window->canvas = Canvas{};
    }
    ReleaseDC((HWND)window->handle, (HDC)window->dc);
    DestroyWindow((HWND)window->handle);
    remove_open_window(window);
    event.kind = OS_EVENT_WINDOW_CLOSE;
    deliver();
}

static LRESULT CALLBACK window_procedure(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
    OsWindow *window = find_window(handle);
    if (!window) return DefWindowProcW(handle, message, wparam, lparam);
    event.window = window;
    switch (message) {
    case WM_MOUSEMOVE:
        if (!(window->pointer_flags & 1)) {
            window->pointer_flags |= 1;
            deliver_mouse(OS_EVENT_MOUSE_ENTER);
            TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, handle, 0};
            TrackMouseEvent(&track);
        } else {
            deliver_mouse(OS_EVENT_MOUSE_MOVE);
        }
        break;
    case WM_MOUSELEAVE:
        window->pointer_flags &= ~1;
        deliver_mouse(OS_EVENT_MOUSE_LEAVE);
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        event.kind = OS_EVENT_KEY;
        event.key.key = (u16)(wparam & 0xFF);
        event.key.state = !down ? OS_STATE_RELEASED : (lparam & (1 << 30)) ? OS_STATE_REPEAT : OS_STATE_PRESSED;
        deliver();
        // Alt alone must not open the window menu.
        if (wparam == VK_MENU) return 0;
        break;
    }
    case WM_CHAR:
        if (wparam == 8) break;
        event.kind = OS_EVENT_CHAR;
        event.character.code = wparam == 13 ? 10 : (u32)wparam;
        deliver();
        break;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        u32 button = message == WM_LBUTTONDOWN ? 0 : message == WM_MBUTTONDOWN ? 1 : 2;
        SetCapture(handle);
        u8 state = press_state(button, (DWORD)GetMessageTime(), (i16)LOWORD(lparam), (i16)HIWORD(lparam));
        deliver_button(button, state);
        break;
    }
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
        ReleaseCapture();
        deliver_button(message == WM_LBUTTONUP ? 0 : message == WM_MBUTTONUP ? 1 : 2, OS_STATE_RELEASED);
        break;
    case WM_MOUSEWHEEL: {
        POINT point = cursor_position();
        event.kind = OS_EVENT_MOUSE_WHEEL;
        event.wheel.x = point.x;
        event.wheel.y = point.y;
        event.wheel.steps = GET_WHEEL_DELTA_WPARAM(wparam) < 0 ? -1 : 1;
        deliver();
        break;
    }
    case WM_MOVE:
        if (window->flags & OS_WINDOW_OPEN) read_rectangles(window);
        event.kind = OS_EVENT_WINDOW_MOVE;
        event.move.x = LOWORD(lparam);
        event.move.y = HIWORD(lparam);
        deliver();
        break;
    case WM_SIZE:
        if (window->flags & OS_WINDOW_OPEN) read_rectangles(window);
        if (window->flags & OS_WINDOW_CANVAS) fit_canvas(window);
        event.kind = OS_EVENT_WINDOW_RESIZE;
        event.resize.width = LOWORD(lparam);
        event.resize.height = HIWORD(lparam);
        deliver();
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (message == WM_SETFOCUS) window->flags |= OS_WINDOW_FOCUSED;
        else window->flags &= ~OS_WINDOW_FOCUSED;
        event.kind = OS_EVENT_WINDOW_FOCUS;
        event.focus.gained = message == WM_SETFOCUS;
        deliver();
        break;
    case WM_DROPFILES:
        deliver_drop((HDROP)wparam);
        DragFinish((HDROP)wparam);
        break;
    case WM_CLOSE:
    case WM_DESTROY:
    case WM_NCDESTROY:
    case WM_QUIT:
        if (window->flags & OS_WINDOW_OPEN) {
            close_window(window);
            return 0;
        }
        break;
    }
    return DefWindowProcW(handle, message, wparam, lparam);
}

OsWindow *os_create_window(i32 width, i32 height, Str title, u16 flags) {
    load_cursors();
    if (!wake_event.load(std::memory_order_relaxed))
        wake_event.store(CreateEventW(nullptr, FALSE, FALSE, nullptr), std::memory_order_release);
    if (!class_module) {
        class_module = GetModuleHandleW(nullptr);
        WNDCLASSW window_class = {};
        window_class.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
        window_class.lpfnWndProc = window_procedure;
        window_class.hInstance = class_module;
        window_class.lpszClassName = WINDOW_CLASS;
        if (!RegisterClassW(&window_class)) {
            class_module = nullptr;
            return nullptr;
        }
    }
    DWORD style = WS_OVERLAPPEDWINDOW | ((flags & OS_WINDOW_CREATE_HIDDEN) ? 0 : WS_VISIBLE);
    RECT outer = {0, 0, width, height};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    wchar_t *wide_title = win32_wide(title.size ? title : S("Window"));
    HWND handle = CreateWindowExW(0, WINDOW_CLASS, wide_title ? wide_title : L"Window", style, CW_USEDEFAULT,
                                  CW_USEDEFAULT, outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                  nullptr, class_module, nullptr);
    if (wide_title) os_free(wide_title);
    if (!handle) return nullptr;

    OsWindow *window = (OsWindow *)os_alloc_zeroed(sizeof(OsWindow));
    if (!window || !add_open_window(window)) {
        if (window) os_free(window);
        DestroyWindow(handle);
        return nullptr;
    }
    window->flags = flags | OS_WINDOW_OPEN | OS_WINDOW_FOCUSED;
    window->flags &= ~OS_WINDOW_CANVAS;
    window->handle = handle;
    window->dc = GetDC(handle);
    read_rectangles(window);
    DragAcceptFiles(handle, TRUE);
    if (flags & OS_WINDOW_CANVAS) {
        window->flags |= OS_WINDOW_CANVAS;
        fit_canvas(window);
    }
    return window;
}

void os_set_event_callback(OsEventCallback callback) { event_callback = callback; }

static bool is_open(const OsWindow *window) { return window && (window->flags & OS_WINDOW_OPEN); }

void os_show_window(OsWindow *window, bool show) {
    if (is_open(window)) ShowWindow((HWND)window->handle, show ? SW_SHOW : SW_HIDE);
}

void os_center_window(OsWindow *window, const MonitorInfo *monitor) {
    if (!is_open(window) || !monitor) return;
    i32 left = monitor->work_w / 2 - window->window_w / 2;
    i32 top = monitor->work_h / 2 - window->window_h / 2;
    MoveWindow((HWND)window->handle, left, top, window->window_w, window->window_h, FALSE);
}

u32 os_pump_messages() {
    u32 count = 0;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
        count++;
    }
    return count;
}

void os_wait_for_messages(u32 timeout_ms) {
    HANDLE wake = wake_event.load(std::memory_order_acquire);
    DWORD limit = timeout_ms == OS_WAIT_FOREVER ? INFINITE : timeout_ms;
    // Input already waiting counts too, not only input that arrives later.
    MsgWaitForMultipleObjectsEx(wake ? 1 : 0, wake ? &wake : nullptr, limit, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void os_wake_main_thread() {
    HANDLE wake = wake_event.load(std::memory_order_acquire);
    if (wake) SetEvent(wake);
}

void os_present_canvas(OsWindow *window) {
    if (!is_open(window) || !(window->flags & OS_WINDOW_CANVAS) || !window->canvas.pixels) return;
    const Canvas &canvas = window->canvas;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = canvas.width;
    info.bmiHeader.biHeight = -canvas.height; // rows top to bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits((HDC)window->dc, 0, 0, window->client_w, window->client_h, 0, 0, canvas.width, canvas.height,
                  canvas.pixels, &info, DIB_RGB_COLORS, SRCCOPY);
}
