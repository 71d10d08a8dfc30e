// Clipboard text over SDL, UTF-8 both ways. On X11 the clipboard is served
// to other programs from the event loop, which the frame loop keeps pumping.
#include <cstring>

#include "platform/sdl/sdl_layer.h"

Str os_get_clipboard_text() {
    if (!sdl_video_ready() || !SDL_HasClipboardText()) return Str{};
    char *text = SDL_GetClipboardText();
    if (!text) return Str{};
    u64 size = strlen(text);
    char *bytes = size ? (char *)os_alloc((u32)size + 1) : nullptr;
    if (bytes) {
        memcpy(bytes, text, size);
        bytes[size] = 0;
    }
    SDL_free(text);
    return bytes ? Str{size, bytes} : Str{};
}

void os_set_clipboard_text(Str text) {
    if (!sdl_video_ready() || text.size >= 0xFFFFFFFFu) return;
    // SDL wants a terminated string; the text ends at its first NUL anyway.
    char *terminated = (char *)os_alloc((u32)text.size + 1);
    if (!terminated) return;
    if (text.size) memcpy(terminated, text.data, text.size);
    terminated[text.size] = 0;
    SDL_SetClipboardText(terminated);
    os_free(terminated);
}
