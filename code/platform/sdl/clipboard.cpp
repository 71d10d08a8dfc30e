// Clipboard text over SDL, UTF-8 both ways. On X11 the clipboard is served
// to other programs from the event loop, which the frame loop keeps pumping.
//
// SDL 2.26 reads the X11 clipboard in one piece: an owner that hands a large
// text over in increments (the INCR transfer, xclip's from 1 MiB) is not
// waited for, and after its timeout SDL takes the clipboard itself with an
// empty text, so what the user copied is gone. Text of another program is
// read here instead, on SDL's display, increments included; SDL's reader
// only serves our own copies back.
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <climits>
#include <cstring>

#include "platform/sdl/sdl_layer.h"

// How long the owner may take for each step of a transfer.
static const u32 STEP_TIMEOUT_MS = 2000;

static Display *x11_display() {
    if (!sdl.open_windows.count) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    OsWindow *window = *array_at<OsWindow *>(sdl.open_windows, 0);
    if (!SDL_GetWindowWMInfo((SDL_Window *)window->handle, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

static Str sdl_clipboard_text() {
    if (!SDL_HasClipboardText()) return Str{};
    char *text = SDL_GetClipboardText();
    if (!text) return Str{};
    u64 size = strlen(text);
    char *bytes = size ? (char *)os_alloc((u32)size + 1) : nullptr;
    if (bytes) memcpy(bytes, text, size + 1);
    SDL_free(text);
    return bytes ? Str{size, bytes} : Str{};
}

// The next event of that type for the window, waiting up to the step timeout.
static bool wait_for_event(Display *display, Window window, int type, XEvent *event) {
    u32 start = SDL_GetTicks();
    for (;;) {
        if (XCheckTypedWindowEvent(display, window, type, event)) return true;
        u32 waited = SDL_GetTicks() - start;
        if (waited >= STEP_TIMEOUT_MS) return false;
        pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, (int)(STEP_TIMEOUT_MS - waited));
    }
}

// What a property held when it was taken.
enum Taken { TAKEN_NOTHING, TAKEN_TEXT, TAKEN_END, TAKEN_INCR_START };

// Appends the property's bytes to text and deletes it, which asks an
// incremental owner for the next piece. An empty piece ends the transfer;
// a property already gone (an event from before it was taken) gives nothing.
static bool take_property(Display *display, Window window, Atom property, StrBuf *text, Taken *taken) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success) {
        return false;
    }
    if (type == None) *taken = TAKEN_NOTHING;
    else if (type == XInternAtom(display, "INCR", False)) *taken = TAKEN_INCR_START;
    else *taken = count ? TAKEN_TEXT : TAKEN_END;
    if (*taken == TAKEN_TEXT && format == 8) strbuf_append(text, count, (const char *)data);
    if (data) XFree(data);
    return true;
}

// Reads the clipboard's UTF-8 text through a window of its own, so that the
// transfer's events are nobody else's.
static Str x11_clipboard_text(Display *display, bool *unreadable) {
    Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    Atom property = XInternAtom(display, "VORREX_PASTE", False);
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, window, PropertyChangeMask);
    XConvertSelection(display, clipboard, XInternAtom(display, "UTF8_STRING", False), property, window,
                      CurrentTime);
    StrBuf text = strbuf_create(256);
    XEvent event;
    Taken taken = TAKEN_END;
    bool read = wait_for_event(display, window, SelectionNotify, &event) &&
                (event.xselection.property == None || take_property(display, window, property, &text, &taken));
    // The pieces arrive as new values of the property, up to an empty one.
    bool incremental = taken == TAKEN_INCR_START;
    while (read && incremental) {
        read = wait_for_event(display, window, PropertyNotify, &event);
        if (!read) break;
        if (event.xproperty.atom != property || event.xproperty.state != PropertyNewValue) continue;
        read = take_property(display, window, property, &text, &taken);
        incremental = taken != TAKEN_END;
    }
    XDestroyWindow(display, window);
    XFlush(display);
    *unreadable = !read;
    if (!read || text.size == 0) {
        strbuf_free(&text);
        return Str{};
    }
    return Str{text.size, text.data};
}

Str os_get_clipboard_text(bool *unreadable) {
    *unreadable = false;
    if (!sdl_video_ready()) return Str{};
    Display *display = x11_display();
    if (!display) return sdl_clipboard_text();
    Window owner = XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
    if (owner == None) return Str{};
    // Our own copy: SDL answers it without asking the display.
    if (owner == sdl.clipboard_owner) return sdl_clipboard_text();
    return x11_clipboard_text(display, unreadable);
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
    Display *display = x11_display();
    sdl.clipboard_owner = display ? XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False)) : 0;
}
