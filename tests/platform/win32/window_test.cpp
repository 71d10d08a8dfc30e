#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers.h"
#include "platform/win32/win32.h"

#include <shlobj.h>

// Copies of the events delivered, with the dropped names as strings.
struct Seen {
    OsEvent event;
    std::vector<std::string> names;
};
static std::vector<Seen> seen;

static void record_event(OsEvent *event) {
    Seen copy = {*event, {}};
    if (event->kind == OS_EVENT_FILE_DROP) {
        const char *name = event->drop.names;
        for (u32 i = 0; i < event->drop.count; i++, name += strlen(name) + 1) copy.names.push_back(name);
        EXPECT_EQ(*name, 0) << "one more NUL after the last name";
        copy.event.drop.names = nullptr;
    }
    seen.push_back(copy);
}

static std::vector<Seen> of_kind(u8 kind) {
    std::vector<Seen> found;
    for (const Seen &s : seen)
        if (s.event.kind == kind) found.push_back(s);
    return found;
}

class Window : public ::testing::Test {
protected:
    OsWindow *window = nullptr;
    HWND handle = nullptr;

    void SetUp() override {
        os_init_process();
        window = os_create_window(640, 480, S("Vorrex test"), OS_WINDOW_CREATE_HIDDEN | OS_WINDOW_CANVAS);
        ASSERT_NE(window, nullptr);
        handle = (HWND)window->handle;
        os_pump_messages();
        seen.clear();
        os_set_event_callback(record_event);
    }
    void TearDown() override {
        os_set_event_callback(nullptr);
        if (window && (window->flags & OS_WINDOW_OPEN)) SendMessageW(handle, WM_CLOSE, 0, 0);
        os_pump_messages();
    }
    void post_and_pump(UINT message, WPARAM wparam, LPARAM lparam) {
        PostMessageW(handle, message, wparam, lparam);
        os_pump_messages();
    }
};

TEST_F(Window, CreatedWithClientSizeCanvasAndClass) {
    EXPECT_EQ(window->client_w, 640);
    EXPECT_EQ(window->client_h, 480);
    EXPECT_GE(window->window_w, 640);
    EXPECT_EQ(window->flags, OS_WINDOW_CREATE_HIDDEN | OS_WINDOW_CANVAS | OS_WINDOW_OPEN | OS_WINDOW_FOCUSED);
    EXPECT_EQ(window->canvas.width, 640);
    EXPECT_EQ(window->canvas.height, 480);
    EXPECT_EQ(window->canvas.capacity, 2097152u); // 4 x 640 x 480 rounded up to a power of two
    EXPECT_NE(window->canvas.pixels, nullptr);
    wchar_t class_name[64];
    GetClassNameW(handle, class_name, 64);
    EXPECT_EQ(std::wstring(class_name), L"nimb_sharedWindowClass");
    EXPECT_FALSE(IsWindowVisible(handle));
    os_show_window(window, true);
    EXPECT_TRUE(IsWindowVisible(handle));
}

TEST_F(Window, CentredOnTheWorkAreaSize) {
    MonitorInfo monitor = {};
    monitor.work_w = 1600;
    monitor.work_h = 1000;
    i32 outer_w = window->window_w, outer_h = window->window_h;
    os_center_window(window, &monitor);
    os_pump_messages();
    EXPECT_EQ(window->window_x, 800 - outer_w / 2);
    EXPECT_EQ(window->window_y, 500 - outer_h / 2);
    EXPECT_EQ(window->window_w, outer_w);
    EXPECT_EQ(window->window_h, outer_h);
    os_center_window(window, nullptr);
}

TEST_F(Window, ResizeGrowsTheCanvasInPowersOfTwoAndNeverShrinks) {
    RECT outer = {0, 0, 1000, 900};
    AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(handle, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER);
    os_pump_messages();
    EXPECT_EQ(window->client_w, 1000);
    EXPECT_EQ(window->canvas.width, 1000);
    EXPECT_EQ(window->canvas.height, 900);
    EXPECT_EQ(window->canvas.capacity, 4194304u);
    std::vector<Seen> resizes = of_kind(OS_EVENT_WINDOW_RESIZE);
    ASSERT_FALSE(resizes.empty());
    EXPECT_EQ(resizes.back().event.resize.width, 1000u);
    EXPECT_EQ(resizes.back().event.resize.height, 900u);

    SetWindowPos(handle, nullptr, 0, 0, 200, 200, SWP_NOMOVE | SWP_NOZORDER);
    os_pump_messages();
    EXPECT_EQ(window->canvas.width, window->client_w);
    EXPECT_EQ(window->canvas.capacity, 4194304u);
}

TEST_F(Window, KeysWithRepeatAndTranslatedCharacters) {
    post_and_pump(WM_KEYDOWN, 'A', 1);
    post_and_pump(WM_KEYDOWN, 'A', 1 | (1 << 30));
    post_and_pump(WM_KEYUP, 'A', 1 | (1u << 30) | (1u << 31));
    std::vector<Seen> keys = of_kind(OS_EVENT_KEY);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].event.key.key, 'A');
    EXPECT_EQ(keys[0].event.key.state, OS_STATE_PRESSED);
    EXPECT_EQ(keys[1].event.key.state, OS_STATE_REPEAT);
    EXPECT_EQ(keys[2].event.key.state, OS_STATE_RELEASED);

    // The pump translates key presses into characters.
    struct {
        WPARAM key;
        std::vector<u32> characters;
    } cases[] = {{VK_RETURN, {10}}, {VK_TAB, {9}}, {VK_BACK, {}}, {VK_ESCAPE, {27}}};
    for (auto &c : cases) {
        seen.clear();
        post_and_pump(WM_KEYDOWN, c.key, 1);
        std::vector<u32> characters;
        for (const Seen &s : of_kind(OS_EVENT_CHAR)) characters.push_back(s.event.character.code);
        EXPECT_EQ(characters, c.characters) << c.key;
        ASSERT_EQ(of_kind(OS_EVENT_KEY).size(), 1u);
        EXPECT_EQ(of_kind(OS_EVENT_KEY)[0].event.key.key, c.key);
        post_and_pump(WM_KEYUP, c.key, 1 | (1u << 30) | (1u << 31));
    }

    seen.clear();
    for (u32 unit : {0x47u, 0xFCu, 0xD83Du, 0xDE00u, 13u, 8u}) SendMessageW(handle, WM_CHAR, unit, 1);
    std::vector<u32> characters;
    for (const Seen &s : of_kind(OS_EVENT_CHAR)) characters.push_back(s.event.character.code);
    EXPECT_EQ(characters, (std::vector<u32>{0x47, 0xFC, 0xD83D, 0xDE00, 10}));
}

TEST_F(Window, AltAloneKeepsTheWindowMenuClosed) {
    EXPECT_EQ(SendMessageW(handle, WM_SYSKEYDOWN, VK_MENU, 1 << 29), 0);
    EXPECT_EQ(SendMessageW(handle, WM_SYSKEYUP, VK_MENU, 1 | (1u << 30) | (1u << 31)), 0);
    std::vector<Seen> keys = of_kind(OS_EVENT_KEY);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].event.key.key, OS_KEY_ALT);
    EXPECT_EQ(keys[1].event.key.state, OS_STATE_RELEASED);
    os_pump_messages();
    for (const Seen &s : seen) EXPECT_NE(s.event.kind, OS_EVENT_WINDOW_CLOSE);
}

static LPARAM at(int x, int y) { return MAKELPARAM(x, y); }

TEST_F(Window, DoubleClicksPerButtonWithinTimeAndDistance) {
    int distant = GetSystemMetrics(SM_CXDOUBLECLK) + 1;
    post_and_pump(WM_LBUTTONDOWN, MK_LBUTTON, at(10, 10));
    post_and_pump(WM_LBUTTONUP, 0, at(10, 10));
    post_and_pump(WM_RBUTTONDOWN, MK_RBUTTON, at(10, 10)); // the right button keeps its own memory
    post_and_pump(WM_RBUTTONUP, 0, at(10, 10));
    post_and_pump(WM_LBUTTONDOWN, MK_LBUTTON, at(11, 11));
    post_and_pump(WM_LBUTTONUP, 0, at(11, 11));
    post_and_pump(WM_LBUTTONDOWN, MK_LBUTTON, at(11, 11)); // a third press starts again
    post_and_pump(WM_MBUTTONDOWN, MK_MBUTTON, at(50, 50));
    post_and_pump(WM_MBUTTONDOWN, MK_MBUTTON, at(50 + distant, 50)); // too far apart
    std::vector<std::pair<u16, u8>> presses;
    for (const Seen &s : of_kind(OS_EVENT_MOUSE_BUTTON)) presses.push_back({s.event.button.button, s.event.button.state});
    std::vector<std::pair<u16, u8>> expected = {
        {OS_KEY_MOUSE_LEFT, 1},  {OS_KEY_MOUSE_LEFT, 0},   {OS_KEY_MOUSE_RIGHT, 1},  {OS_KEY_MOUSE_RIGHT, 0},
        {OS_KEY_MOUSE_LEFT, 2},  {OS_KEY_MOUSE_LEFT, 0},   {OS_KEY_MOUSE_LEFT, 1},   {OS_KEY_MOUSE_MIDDLE, 1},
        {OS_KEY_MOUSE_MIDDLE, 1}};
    EXPECT_EQ(presses, expected);

    seen.clear();
    post_and_pump(WM_RBUTTONDOWN, MK_RBUTTON, at(200, 200));
    Sleep(GetDoubleClickTime() + 50);
    post_and_pump(WM_RBUTTONDOWN, MK_RBUTTON, at(200, 200));
    std::vector<Seen> slow = of_kind(OS_EVENT_MOUSE_BUTTON);
    ASSERT_EQ(slow.size(), 2u);
    EXPECT_EQ(slow[0].event.button.state, 1);
    EXPECT_EQ(slow[1].event.button.state, 1);
}

TEST_F(Window, WheelGivesOnlyTheDirection) {
    for (int delta : {120, -120, 30, -1, 360}) SendMessageW(handle, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)delta), 0);
    std::vector<i32> steps;
    for (const Seen &s : of_kind(OS_EVENT_MOUSE_WHEEL)) steps.push_back(s.event.wheel.steps);
    EXPECT_EQ(steps, (std::vector<i32>{1, -1, 1, -1, 1}));
}

TEST_F(Window, PointerEntersMovesAndLeaves) {
    SendMessageW(handle, WM_MOUSEMOVE, 0, at(5, 5));
    SendMessageW(handle, WM_MOUSEMOVE, 0, at(6, 5));
    SendMessageW(handle, WM_MOUSELEAVE, 0, 0);
    SendMessageW(handle, WM_MOUSEMOVE, 0, at(7, 5));
    std::vector<u8> kinds;
    for (const Seen &s : seen)
        if (s.event.kind <= OS_EVENT_MOUSE_LEAVE) kinds.push_back(s.event.kind);
    EXPECT_EQ(kinds, (std::vector<u8>{OS_EVENT_MOUSE_ENTER, OS_EVENT_MOUSE_MOVE, OS_EVENT_MOUSE_LEAVE,
                                      OS_EVENT_MOUSE_ENTER}));
    EXPECT_EQ(window->pointer_flags & 1, 1);
}

TEST_F(Window, FocusFlagFollowsFocusMessages) {
    SendMessageW(handle, WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(window->flags & OS_WINDOW_FOCUSED);
    SendMessageW(handle, WM_SETFOCUS, 0, 0);
    EXPECT_TRUE(window->flags & OS_WINDOW_FOCUSED);
    std::vector<Seen> focus = of_kind(OS_EVENT_WINDOW_FOCUS);
    ASSERT_EQ(focus.size(), 2u);
    EXPECT_EQ(focus[0].event.focus.gained, 0);
    EXPECT_EQ(focus[1].event.focus.gained, 1);
}

// A drop handle as the shell makes one: a DROPFILES header and the wide
// names, each NUL-terminated, with one more NUL at the end.
static HGLOBAL make_drop(const std::vector<std::wstring> &names, POINT point) {
    size_t units = 1;
    for (const std::wstring &name : names) units += name.size() + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + units * sizeof(wchar_t));
    DROPFILES *drop = (DROPFILES *)GlobalLock(block);
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = point;
    drop->fWide = TRUE;
    wchar_t *out = (wchar_t *)(drop + 1);
    for (const std::wstring &name : names) {
        CopyMemory(out, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
        out += name.size() + 1;
    }
    GlobalUnlock(block);
    return block;
}

TEST_F(Window, DroppedFilesArriveAsOneEventOfSlashedUtf8Names) {
    SendMessageW(handle, WM_DROPFILES, (WPARAM)make_drop({L"C:\\a\\one.txt", L"D:\\Gr\u00FC\u00DFe\\\u65E5.txt", L"E:/x"},
                                                         POINT{12, 34}),
                 0);
    std::vector<Seen> drops = of_kind(OS_EVENT_FILE_DROP);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].event.drop.count, 3u);
    EXPECT_EQ(drops[0].event.drop.x, 12);
    EXPECT_EQ(drops[0].event.drop.y, 34);
    EXPECT_EQ(drops[0].names,
              (std::vector<std::string>{"C:/a/one.txt", "D:/Gr\xC3\xBC\xC3\x9F" "e/\xE6\x97\xA5.txt", "E:/x"}));
}

TEST_F(Window, CloseEndsTheWindowOnceForGood) {
    SendMessageW(handle, WM_CLOSE, 0, 0);
    os_pump_messages();
    EXPECT_EQ(of_kind(OS_EVENT_WINDOW_CLOSE).size(), 1u);
    EXPECT_FALSE(window->flags & OS_WINDOW_OPEN);
    EXPECT_FALSE(window->flags & OS_WINDOW_CANVAS);
    EXPECT_EQ(window->canvas.pixels, nullptr);
    EXPECT_EQ(window->canvas.width, 0);
    EXPECT_FALSE(IsWindow(handle));
    os_present_canvas(window);
    os_show_window(window, true);
    MonitorInfo monitor = {};
    os_center_window(window, &monitor);
    EXPECT_EQ(of_kind(OS_EVENT_WINDOW_CLOSE).size(), 1u);
}

TEST_F(Window, PresentCopiesTheCanvasToTheWindow) {
    os_show_window(window, true);
    os_pump_messages();
    Canvas &canvas = window->canvas;
    for (i32 y = 0; y < canvas.height; y++)
        for (i32 x = 0; x < canvas.width; x++) canvas.pixels[y * canvas.width + x] = y < 10 ? 0xFFFF0000 : 0xFF1A1A1A;
    os_present_canvas(window);
    GdiFlush();
    EXPECT_EQ(GetPixel((HDC)window->dc, 5, 5), RGB(0xFF, 0, 0));
    EXPECT_EQ(GetPixel((HDC)window->dc, 300, 300), RGB(0x1A, 0x1A, 0x1A));
}

TEST(Cursor, KindsSetSystemCursorsAndZeroHides) {
    os_set_cursor(2);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    os_set_cursor(40);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    os_set_cursor(4);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_IBEAM));
    os_set_cursor(0);
    EXPECT_EQ(GetCursor(), nullptr);
    os_set_cursor(1);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
}
