// SDL keys to the Windows virtual-key codes the rest of the program speaks.
#include "platform/sdl/sdl_layer.h"

// The key a US layout has at a physical position, for the printable keys;
// 0 for every other position.
static SDL_Keycode us_layout_key(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'a' + (scancode - SDL_SCANCODE_A);
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
    switch (scancode) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_MINUS: return '-';
    case SDL_SCANCODE_EQUALS: return '=';
    case SDL_SCANCODE_LEFTBRACKET: return '[';
    case SDL_SCANCODE_RIGHTBRACKET: return ']';
    case SDL_SCANCODE_BACKSLASH: return '\\';
    case SDL_SCANCODE_SEMICOLON: return ';';
    case SDL_SCANCODE_APOSTROPHE: return '\'';
    case SDL_SCANCODE_GRAVE: return '`';
    case SDL_SCANCODE_COMMA: return ',';
    case SDL_SCANCODE_PERIOD: return '.';
    case SDL_SCANCODE_SLASH: return '/';
    default: return 0;
    }
}

static u16 virtual_key_of(SDL_Keycode key) {
    if (key >= 'a' && key <= 'z') return (u16)(key - 'a' + 'A');
    if (key >= '0' && key <= '9') return (u16)key;
    if (key >= SDLK_F1 && key <= SDLK_F12) return (u16)(112 + (key - SDLK_F1));
    if (key >= SDLK_F13 && key <= SDLK_F24) return (u16)(124 + (key - SDLK_F13));
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return (u16)(97 + (key - SDLK_KP_1));
    switch (key) {
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return 16;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 17;
    case SDLK_LALT:
    case SDLK_RALT: return 18;
    case SDLK_PAUSE: return 19;
    case SDLK_CAPSLOCK: return 20;
    case SDLK_ESCAPE: return 27;
    case SDLK_SPACE: return 32;
    case SDLK_PAGEUP: return 33;
    case SDLK_PAGEDOWN: return 34;
    case SDLK_END: return 35;
    case SDLK_HOME: return 36;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    case SDLK_PRINTSCREEN: return 44;
    case SDLK_INSERT: return 45;
    case SDLK_DELETE: return 46;
    case SDLK_LGUI: return 91;
    case SDLK_RGUI: return 92;
    case SDLK_APPLICATION: return 93;
    case SDLK_KP_0: return 96;
    case SDLK_KP_MULTIPLY: return 106;
    case SDLK_KP_PLUS: return 107;
    case SDLK_KP_MINUS: return 109;
    case SDLK_KP_PERIOD: return 110;
    case SDLK_KP_DIVIDE: return 111;
    case SDLK_NUMLOCKCLEAR: return 144;
    case SDLK_SCROLLLOCK: return 145;
    case SDLK_SEMICOLON: return 186;
    case SDLK_EQUALS: return 187;
    case SDLK_COMMA: return 188;
    case SDLK_MINUS: return 189;
    case SDLK_PERIOD: return 190;
    case SDLK_SLASH: return 191;
    case SDLK_BACKQUOTE: return 192;
    case SDLK_LEFTBRACKET: return 219;
    case SDLK_BACKSLASH: return 220;
    case SDLK_RIGHTBRACKET: return 221;
    case SDLK_QUOTE: return 222;
    default: return 0;
    }
}

// SDL names a keypad key by its digit whatever the lock says; Windows names
// it by the navigation key printed below the digit while Num Lock is off.
static u16 keypad_navigation_key(SDL_Keycode key) {
    switch (key) {
    case SDLK_KP_0: return 45; // Insert
    case SDLK_KP_1: return 35; // End
    case SDLK_KP_2: return 40; // Down
    case SDLK_KP_3: return 34; // Page Down
    case SDLK_KP_4: return 37; // Left
    case SDLK_KP_5: return 12; // Clear
    case SDLK_KP_6: return 39; // Right
    case SDLK_KP_7: return 36; // Home
    case SDLK_KP_8: return 38; // Up
    case SDLK_KP_9: return 33; // Page Up
    case SDLK_KP_PERIOD: return 46; // Delete
    default: return 0;
    }
}

u16 sdl_virtual_key(SDL_Keycode key, SDL_Scancode scancode, bool num_lock) {
    if (!num_lock) {
        u16 navigation = keypad_navigation_key(key);
        if (navigation) return navigation;
    }
    u16 code = virtual_key_of(key);
    if (code) return code;
    // A letter of another alphabet, or a symbol our table lacks: name the key
    // by where it sits, as Windows does.
    if (scancode == SDL_SCANCODE_NONUSBACKSLASH) return 226;
    return virtual_key_of(us_layout_key(scancode));
}
