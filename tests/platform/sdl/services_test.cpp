// Key codes, monitors, clipboard and cursor over SDL (offscreen driver).
#include <gtest/gtest.h>

#include <string>

#include "platform/sdl/sdl_layer.h"

namespace {

class SdlServices : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen"); }
    void SetUp() override { ASSERT_TRUE(sdl_video_ready()); }
};

TEST(VirtualKey, SdlKeysMapToWindowsCodes) {
    struct Case {
        SDL_Keycode key;
        SDL_Scancode scancode;
        u16 code;
    } cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 65},
        {SDLK_z, SDL_SCANCODE_Z, 90},
        {SDLK_z, SDL_SCANCODE_Y, 90}, // a German layout: the keycode decides
        {SDLK_0, SDL_SCANCODE_0, 48},
        {SDLK_9, SDL_SCANCODE_9, 57},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 8},
        {SDLK_TAB, SDL_SCANCODE_TAB, 9},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 13},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 13},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 16},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 16},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 17},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 17},
        {SDLK_LALT, SDL_SCANCODE_LALT, 18},
        {SDLK_RALT, SDL_SCANCODE_RALT, 18},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 27},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, 32},
        {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 33},
        {SDLK_END, SDL_SCANCODE_END, 35},
        {SDLK_HOME, SDL_SCANCODE_HOME, 36},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, 37},
        {SDLK_UP, SDL_SCANCODE_UP, 38},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 39},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, 40},
        {SDLK_INSERT, SDL_SCANCODE_INSERT, 45},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, 46},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, 96},
        {SDLK_KP_9, SDL_SCANCODE_KP_9, 105},
        {SDLK_F1, SDL_SCANCODE_F1, 112},
        {SDLK_F12, SDL_SCANCODE_F12, 123},
        {SDLK_COMMA, SDL_SCANCODE_COMMA, 188},
        {SDLK_SLASH, SDL_SCANCODE_SLASH, 191},
        {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 222},
        {0x444, SDL_SCANCODE_A, 65},           // Cyrillic ef sits where A is
        {0xFC, SDL_SCANCODE_LEFTBRACKET, 219}, // u-umlaut: named by its place
        {'<', SDL_SCANCODE_NONUSBACKSLASH, 226},
        {SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY, 0},
        {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sdl_virtual_key(c.key, c.scancode, true), c.code) << SDL_GetKeyName(c.key) << " " << c.key;
    }
}

TEST(VirtualKey, KeypadWithoutNumLockGivesItsNavigationKeys) {
    struct Case {
        SDL_Keycode key;
        u16 code;
    } cases[] = {
        {SDLK_KP_0, 45}, {SDLK_KP_1, 35}, {SDLK_KP_2, 40}, {SDLK_KP_3, 34}, {SDLK_KP_4, 37},
        {SDLK_KP_5, 12}, {SDLK_KP_6, 39}, {SDLK_KP_7, 36}, {SDLK_KP_8, 38}, {SDLK_KP_9, 33},
        {SDLK_KP_PERIOD, 46},
        // Keys that mean the same whatever the lock says.
        {SDLK_KP_ENTER, 13}, {SDLK_KP_PLUS, 107}, {SDLK_KP_DIVIDE, 111}, {SDLK_a, 65}, {SDLK_1, 49},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sdl_virtual_key(c.key, SDL_GetScancodeFromKey(c.key), false), c.code) << SDL_GetKeyName(c.key);
    }
}

TEST_F(SdlServices, MonitorTableIsFilledOnceWithTheFallbacks) {
    MonitorInfo *first = os_get_monitors();
    EXPECT_EQ(os_get_monitors(), first);
    ASSERT_EQ(os_get_monitor_count(), 1u);
    EXPECT_EQ(first->flags & 1, 1);
    // The offscreen display reports no refresh rate.
    EXPECT_EQ(first->refresh_rate, 60);
    EXPECT_EQ(first->work_w, 1024);
    EXPECT_EQ(first->work_h, 768);
    EXPECT_EQ(first->width, 1024);
    EXPECT_EQ(first->height, 768);
    ASSERT_NE(first->name.data, nullptr);
    EXPECT_EQ(first->name.data[first->name.size], 0);
}

std::string take_clipboard() {
    bool unreadable = true;
    Str text = os_get_clipboard_text(&unreadable);
    EXPECT_FALSE(unreadable);
    std::string copy = text.data ? std::string(text.data, text.size) : "<none>";
    if (text.data) {
        EXPECT_EQ(text.data[text.size], 0);
        os_free(text.data);
    }
    return copy;
}

TEST_F(SdlServices, ClipboardRoundTripsUtf8) {
    os_set_clipboard_text(S("Gr\xC3\xBC\xC3\x9F" "e"));
    EXPECT_EQ(take_clipboard(), "Gr\xC3\xBC\xC3\x9F" "e");
    char unterminated[] = {'a', 'b', 'c', 'd'};
    os_set_clipboard_text(Str{2, unterminated});
    EXPECT_EQ(take_clipboard(), "ab");
    os_set_clipboard_text(Str{5, (char *)"ab\0cd"});
    EXPECT_EQ(take_clipboard(), "ab"); // up to the first NUL
    os_set_clipboard_text(S(""));
    EXPECT_EQ(take_clipboard(), "<none>");
}

TEST_F(SdlServices, CursorKindZeroHidesAndLargeKindsAreIgnored) {
    os_set_cursor(0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    os_set_cursor(40);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    os_set_cursor(13); // no cursor in that slot
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

} // namespace
