// The SDL window layer driven with synthetic SDL events on SDL's offscreen
// video driver: what the program receives for each kind of input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/sdl_layer.h"

namespace {

struct Received {
    OsEvent event;
    std::string names; // dropped paths, NULs included
};

std::vector<Received> received;

void record_event(OsEvent *event) {
    Received copy = {*event, {}};
    if (event->kind == OS_EVENT_FILE_DROP) {
        const char *at = event->drop.names;
        while (*at) {
            std::string name = at;
            copy.names += name + '\0';
            at += name.size() + 1;
        }
        copy.names += '\0';
    }
    received.push_back(copy);
}

// Every test gets its own window, placed at a known spot of the screen.
class SdlWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen"); }

    void SetUp() override {
        ASSERT_TRUE(sdl_video_ready());
        window = os_create_window(200, 100, S("test"), OS_WINDOW_CREATE_HIDDEN | OS_WINDOW_CANVAS);
        ASSERT_NE(window, nullptr);
        MonitorInfo area = {};
        area.work_w = 1000;
        area.work_h = 800;
        os_center_window(window, &area);
        os_show_window(window, true);
        drain();
        os_set_event_callback(record_event);
        received.clear();
    }

    void TearDown() override {
        if (window->flags & OS_WINDOW_OPEN) send_window_event(SDL_WINDOWEVENT_CLOSE);
        os_set_event_callback(nullptr);
        drain();
    }

    static void drain() {
        while (os_pump_messages()) {}
    }

    u32 id() const { return SDL_GetWindowID((SDL_Window *)window->handle); }

    void send(SDL_Event event) { sdl_handle_event(&event); }

    void send_window_event(u8 kind, i32 data1 = 0, i32 data2 = 0) {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = id();
        event.window.event = kind;
        event.window.data1 = data1;
        event.window.data2 = data2;
        send(event);
    }

    void send_motion(i32 x, i32 y) {
        SDL_Event event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = id();
        event.motion.x = x;
        event.motion.y = y;
        send(event);
    }

    void send_button(u8 button, bool down, u32 time, i32 x, i32 y) {
        SDL_Event event = {};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = id();
        event.button.timestamp = time;
        event.button.button = button;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        send(event);
    }

    void send_key(SDL_Keycode key, bool down, bool repeat = false, u16 modifiers = 0) {
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = id();
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        event.key.keysym.mod = modifiers;
        send(event);
    }

    OsWindow *window = nullptr;
};

// One press of the button given by its SDL number, then its release.
struct Press {
    u8 button;
    u32 time;
    i32 x, y;
};

TEST_F(SdlWindow, DoubleClicksArePerButtonWithinTimeAndDistance) {
    struct Case {
        const char *what;
        std::vector<Press> presses;
        std::vector<u8> states; // of the presses, in order
    } cases[] = {
        {"second press close by", {{1, 1000, 10, 10}, {1, 1300, 12, 13}}, {1, 2}},
        {"third press starts over", {{1, 1000, 10, 10}, {1, 1100, 10, 10}, {1, 1200, 10, 10}, {1, 1300, 10, 10}},
         {1, 2, 1, 2}},
        {"499 ms is still double", {{1, 1000, 10, 10}, {1, 1499, 10, 10}}, {1, 2}},
        {"500 ms is too slow", {{1, 1000, 10, 10}, {1, 1500, 10, 10}}, {1, 1}},
        {"3 pixels is close enough", {{1, 1000, 10, 10}, {1, 1100, 7, 13}}, {1, 2}},
        {"4 pixels in x is too far", {{1, 1000, 10, 10}, {1, 1100, 14, 10}}, {1, 1}},
        {"4 pixels in y is too far", {{1, 1000, 10, 10}, {1, 1100, 10, 6}}, {1, 1}},
        {"another button does not break it", {{1, 1000, 10, 10}, {3, 1050, 10, 10}, {1, 1100, 10, 10}}, {1, 1, 2}},
        {"buttons never pair with each other", {{1, 1000, 10, 10}, {3, 1100, 10, 10}, {2, 1200, 10, 10}}, {1, 1, 1}},
        {"right and middle double too", {{3, 1000, 5, 5}, {3, 1100, 5, 5}, {2, 1200, 5, 5}, {2, 1300, 5, 5}},
         {1, 2, 1, 2}},
        {"timer wrap-around", {{1, 0xFFFFFF00u, 10, 10}, {1, 0x40, 10, 10}}, {1, 2}},
    };
    u32 epoch = 0;
    for (const Case &c : cases) {
        epoch += 100000; // far from the previous case, so no memory carries over
        received.clear();
        for (const Press &press : c.presses) {
            send_button(press.button, true, press.time + epoch, press.x, press.y);
            send_button(press.button, false, press.time + epoch + 10, press.x, press.y);
        }
        std::vector<u8> states;
        for (const Received &r : received) {
            ASSERT_EQ(r.event.kind, OS_EVENT_MOUSE_BUTTON) << c.what;
            if (r.event.button.state != OS_STATE_RELEASED) states.push_back(r.event.button.state);
        }
        EXPECT_EQ(states, c.states) << c.what;
    }
}

TEST_F(SdlWindow, ButtonsCarryTheirCodeAndScreenPosition) {
    ASSERT_EQ(window->client_x, 400);
    ASSERT_EQ(window->client_y, 350);
    send_button(SDL_BUTTON_RIGHT, true, 5000000, 7, 9);
    send_button(SDL_BUTTON_RIGHT, false, 5000010, -3, 120); // captured: may lie outside
    send_button(SDL_BUTTON_MIDDLE, true, 5000020, 1, 1);
    send_button(SDL_BUTTON_X1, true, 5000030, 1, 1); // not one of ours
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].event.button.button, OS_KEY_MOUSE_RIGHT);
    EXPECT_EQ(received[0].event.button.x, 407);
    EXPECT_EQ(received[0].event.button.y, 359);
    EXPECT_EQ(received[0].event.window, window);
    EXPECT_EQ(received[1].event.button.state, OS_STATE_RELEASED);
    EXPECT_EQ(received[1].event.button.x, 397);
    EXPECT_EQ(received[1].event.button.y, 470);
    EXPECT_EQ(received[2].event.button.button, OS_KEY_MOUSE_MIDDLE);
}

TEST_F(SdlWindow, FirstMovementEntersAndLeavingRearms) {
    send_motion(10, 20);
    send_motion(11, 21);
    send_window_event(SDL_WINDOWEVENT_LEAVE);
    send_motion(12, 22);
    std::vector<u8> kinds;
    for (const Received &r : received) kinds.push_back(r.event.kind);
    EXPECT_EQ(kinds, (std::vector<u8>{OS_EVENT_MOUSE_ENTER, OS_EVENT_MOUSE_MOVE, OS_EVENT_MOUSE_LEAVE,
                                      OS_EVENT_MOUSE_ENTER}));
    EXPECT_EQ(received[1].event.mouse.x, 411);
    EXPECT_EQ(received[1].event.mouse.y, 371);
    EXPECT_EQ(received[2].event.mouse.x, 411); // where the pointer was last seen
    EXPECT_EQ(received[3].event.mouse.y, 372);
}

TEST_F(SdlWindow, WheelGivesOnlyTheDirection) {
    struct Case {
        i32 y;
        f32 precise_y;
        u32 direction;
        i32 steps; // 0: no event
    } cases[] = {
        {1, 1.0f, SDL_MOUSEWHEEL_NORMAL, 1},    {-1, -1.0f, SDL_MOUSEWHEEL_NORMAL, -1},
        {3, 3.0f, SDL_MOUSEWHEEL_NORMAL, 1},    {0, 0.1f, SDL_MOUSEWHEEL_NORMAL, 1},
        {0, -0.25f, SDL_MOUSEWHEEL_NORMAL, -1}, {1, 1.0f, SDL_MOUSEWHEEL_FLIPPED, -1},
        {-2, 0.0f, SDL_MOUSEWHEEL_NORMAL, -1},  {0, 0.0f, SDL_MOUSEWHEEL_NORMAL, 0},
    };
    for (const auto &c : cases) {
        received.clear();
        SDL_Event event = {};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = id();
        event.wheel.x = c.steps ? 0 : 2; // a sideways turn is no wheel event of ours
        event.wheel.y = c.y;
        event.wheel.preciseY = c.precise_y;
        event.wheel.direction = c.direction;
        event.wheel.mouseX = 30;
        event.wheel.mouseY = 40;
        send(event);
        if (!c.steps) {
            EXPECT_TRUE(received.empty());
            continue;
        }
        ASSERT_EQ(received.size(), 1u) << c.y << " " << c.precise_y;
        EXPECT_EQ(received[0].event.kind, OS_EVENT_MOUSE_WHEEL);
        EXPECT_EQ(received[0].event.wheel.steps, c.steps) << c.y << " " << c.precise_y;
        EXPECT_EQ(received[0].event.wheel.x, 430);
        EXPECT_EQ(received[0].event.wheel.y, 390);
    }
}

std::vector<std::pair<u8, u32>> kinds_and_codes() {
    std::vector<std::pair<u8, u32>> out;
    for (const Received &r : received) {
        if (r.event.kind == OS_EVENT_KEY) out.push_back({OS_EVENT_KEY, r.event.key.key * 10u + r.event.key.state});
        if (r.event.kind == OS_EVENT_CHAR) out.push_back({OS_EVENT_CHAR, r.event.character.code});
    }
    return out;
}

TEST_F(SdlWindow, KeysRepeatAndSpecialKeysTypeTheirCharacters) {
    const u8 K = OS_EVENT_KEY, C = OS_EVENT_CHAR;
    // Key events are shown as code * 10 + state.
    struct Case {
        const char *what;
        SDL_Keycode key;
        bool repeat;
        u16 modifiers;
        std::vector<std::pair<u8, u32>> expected; // press then release
    } cases[] = {
        {"letter: key only, its text comes as text input", SDLK_a, false, 0, {{K, 651}, {K, 650}}},
        {"auto-repeat", SDLK_a, true, 0, {{K, 653}, {K, 650}}},
        {"Enter", SDLK_RETURN, false, 0, {{K, 131}, {C, 10}, {K, 130}}},
        {"keypad Enter", SDLK_KP_ENTER, false, 0, {{K, 131}, {C, 10}, {K, 130}}},
        {"Enter held", SDLK_RETURN, true, 0, {{K, 133}, {C, 10}, {K, 130}}},
        {"Tab", SDLK_TAB, false, KMOD_LSHIFT, {{K, 91}, {C, 9}, {K, 90}}},
        {"Escape", SDLK_ESCAPE, false, 0, {{K, 271}, {C, 27}, {K, 270}}},
        {"Backspace", SDLK_BACKSPACE, false, 0, {{K, 81}, {K, 80}}},
        {"Alt+Enter types nothing", SDLK_RETURN, false, KMOD_LALT, {{K, 131}, {K, 130}}},
        {"Alt alone", SDLK_LALT, false, KMOD_LALT, {{K, 181}, {K, 180}}},
        {"a key we have no code for", SDLK_AUDIOPLAY, false, 0, {}},
        {"keypad 4, Num Lock on: the digit key", SDLK_KP_4, false, KMOD_NUM, {{K, 1001}, {K, 1000}}},
        {"keypad 4, Num Lock off: Left", SDLK_KP_4, false, 0, {{K, 371}, {K, 370}}},
    };
    for (const Case &c : cases) {
        received.clear();
        send_key(c.key, true, c.repeat, c.modifiers);
        send_key(c.key, false, false, c.modifiers);
        EXPECT_EQ(kinds_and_codes(), c.expected) << c.what;
    }
}

TEST_F(SdlWindow, TextArrivesAsUtf16CodeUnits) {
    SDL_Event event = {};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = id();
    strcpy(event.text.text, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    send(event);
    std::vector<u32> codes;
    for (const Received &r : received) {
        EXPECT_EQ(r.event.kind, OS_EVENT_CHAR);
        codes.push_back(r.event.character.code);
    }
    EXPECT_EQ(codes, (std::vector<u32>{'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
}

TEST(Utf8ToUtf16, MalformedBytesBecomeReplacementCharacters) {
    const u16 R = 0xFFFD;
    struct Case {
        std::string utf8;
        std::vector<u16> units;
    } cases[] = {
        {"", {}},
        {"\xFF" "a", {R, 'a'}},
        {"\xC3", {R}},                   // cut short at the end
        {"\xE2\x82" "a", {R, 'a'}},      // cut short before a plain byte
        {"\xC0\xAF", {R, R}},            // overlong slash
        {"\xED\xA0\x80", {R}},           // a lone surrogate written as UTF-8
        {"\xF4\x90\x80\x80", {R}},       // beyond U+10FFFF
        {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
    };
    for (const Case &c : cases) {
        u16 units[16];
        u32 count = sdl_utf8_to_utf16(Str{c.utf8.size(), (char *)c.utf8.data()}, units, 16);
        EXPECT_EQ(std::vector<u16>(units, units + count), c.units) << c.utf8;
    }
    u16 two[2];
    EXPECT_EQ(sdl_utf8_to_utf16(S("a\xF0\x9F\x98\x80"), two, 2), 1u); // never half a pair
}

TEST_F(SdlWindow, DroppedFilesArriveAsOneList) {
    auto drop = [&](u32 type, const char *file) {
        SDL_Event event = {};
        event.type = type;
        event.drop.windowID = id();
        event.drop.file = file ? SDL_strdup(file) : nullptr;
        send(event);
    };
    send_motion(15, 25);
    received.clear();
    drop(SDL_DROPBEGIN, nullptr);
    drop(SDL_DROPFILE, "/home/me/a.txt");
    drop(SDL_DROPFILE, "C:\\odd\\name with space");
    drop(SDL_DROPFILE, "/x/\xC3\xA9");
    drop(SDL_DROPCOMPLETE, nullptr);
    drop(SDL_DROPBEGIN, nullptr);
    drop(SDL_DROPCOMPLETE, nullptr);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].event.kind, OS_EVENT_FILE_DROP);
    EXPECT_EQ(received[0].event.drop.count, 3u);
    EXPECT_EQ(received[0].event.drop.x, 15);
    EXPECT_EQ(received[0].event.drop.y, 25);
    const char expected[] = "/home/me/a.txt\0C:/odd/name with space\0/x/\xC3\xA9\0";
    EXPECT_EQ(received[0].names, std::string(expected, sizeof expected)); // the literal's own NUL ends the list
    EXPECT_EQ(received[1].event.drop.count, 0u);
    EXPECT_EQ(received[1].names, std::string("\0", 1));
}

TEST_F(SdlWindow, CanvasFollowsTheClientSizeAndOnlyGrows) {
    EXPECT_EQ(window->canvas.width, 200);
    EXPECT_EQ(window->canvas.height, 100);
    EXPECT_EQ(window->canvas.capacity, 131072u); // 80000 bytes rounded up
    SDL_SetWindowSize((SDL_Window *)window->handle, 300, 150);
    os_pump_messages();
    EXPECT_EQ(window->canvas.width, 300);
    EXPECT_EQ(window->canvas.height, 150);
    EXPECT_EQ(window->canvas.capacity, 262144u);
    bool resized = false;
    for (const Received &r : received) {
        if (r.event.kind != OS_EVENT_WINDOW_RESIZE) continue;
        resized = true;
        EXPECT_EQ(r.event.resize.width, 300u);
        EXPECT_EQ(r.event.resize.height, 150u);
    }
    EXPECT_TRUE(resized);
    u32 *pixels = window->canvas.pixels;
    SDL_SetWindowSize((SDL_Window *)window->handle, 100, 50);
    os_pump_messages();
    EXPECT_EQ(window->canvas.width, 100);
    EXPECT_EQ(window->canvas.height, 50);
    EXPECT_EQ(window->canvas.capacity, 262144u);
    EXPECT_EQ(window->canvas.pixels, pixels);
}

TEST_F(SdlWindow, PresentCopiesTheCanvasWithoutItsAlpha) {
    Canvas &canvas = window->canvas;
    for (i32 i = 0; i < canvas.width * canvas.height; i++) canvas.pixels[i] = 0x001A1A1A;
    canvas.pixels[5 * canvas.width + 7] = 0x80FF2040;
    os_present_canvas(window);
    SDL_Surface *surface = SDL_GetWindowSurface((SDL_Window *)window->handle);
    ASSERT_NE(surface, nullptr);
    auto pixel = [&](int x, int y) {
        Uint8 r, g, b;
        SDL_GetRGB(((u32 *)((u8 *)surface->pixels + y * surface->pitch))[x], surface->format, &r, &g, &b);
        return (u32)r << 16 | (u32)g << 8 | b;
    };
    EXPECT_EQ(pixel(7, 5), 0xFF2040u);
    EXPECT_EQ(pixel(0, 0), 0x1A1A1Au);
    EXPECT_EQ(pixel(199, 99), 0x1A1A1Au);
}

TEST_F(SdlWindow, ClosingEndsTheWindowForGood) {
    u32 old_id = id();
    send_window_event(SDL_WINDOWEVENT_CLOSE);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].event.kind, OS_EVENT_WINDOW_CLOSE);
    EXPECT_EQ(received[0].event.window, window);
    EXPECT_FALSE(window->flags & OS_WINDOW_OPEN);
    EXPECT_FALSE(window->flags & OS_WINDOW_CANVAS);
    EXPECT_EQ(window->canvas.pixels, nullptr);
    EXPECT_EQ(window->canvas.width, 0);
    // Nothing reaches or touches a closed window.
    os_present_canvas(window);
    os_show_window(window, true);
    os_center_window(window, os_get_monitors());
    SDL_Event late = {};
    late.type = SDL_KEYDOWN;
    late.key.windowID = old_id;
    late.key.keysym.sym = SDLK_a;
    late.key.state = SDL_PRESSED;
    send(late);
    send_window_event(SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(SdlWindow, QuitClosesEveryOpenWindow) {
    OsWindow *second = os_create_window(50, 50, S(""), OS_WINDOW_CREATE_HIDDEN);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->canvas.pixels, nullptr); // no canvas asked for
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    send(quit);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].event.kind, OS_EVENT_WINDOW_CLOSE);
    EXPECT_EQ(received[1].event.kind, OS_EVENT_WINDOW_CLOSE);
    EXPECT_FALSE(window->flags & OS_WINDOW_OPEN);
    EXPECT_FALSE(second->flags & OS_WINDOW_OPEN);
}

TEST_F(SdlWindow, PumpDeliversQueuedEventsAndNeverWaits) {
    EXPECT_EQ(os_pump_messages(), 0u);
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.windowID = id();
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = SDLK_HOME;
    SDL_PushEvent(&event);
    event.key.keysym.sym = SDLK_END;
    SDL_PushEvent(&event);
    EXPECT_EQ(os_pump_messages(), 2u);
    EXPECT_EQ(kinds_and_codes(), (std::vector<std::pair<u8, u32>>{{OS_EVENT_KEY, 361}, {OS_EVENT_KEY, 351}}));
    EXPECT_EQ(os_pump_messages(), 0u);
}

TEST_F(SdlWindow, FocusChangesTheFlagAndTellsTheProgram) {
    send_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_FALSE(window->flags & OS_WINDOW_FOCUSED);
    send_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_TRUE(window->flags & OS_WINDOW_FOCUSED);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].event.kind, OS_EVENT_WINDOW_FOCUS);
    EXPECT_EQ(received[0].event.focus.gained, 0);
    EXPECT_EQ(received[1].event.focus.gained, 1);
}

} // namespace
