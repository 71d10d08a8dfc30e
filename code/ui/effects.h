// What the interface does to the world outside the window: the clipboard,
// the shell, the saved-list files and click commands. The application binds
// them at start-up; tests put recorders here instead of opening folders,
// running programs or rewriting files.
#pragma once

#include "foundation/base.h"
#include "search/search.h"

struct UiEffects {
    Str (*get_clipboard_text)(bool *unreadable); // heap block released with os_free
    void (*set_clipboard_text)(Str text);
    u32 (*shell_open)(Str path);
    void (*write_saved_list)(Array *list);
    void (*write_saved_toggles)(); // ui_settings.search.match
    // The template in scratch_text; 1 when the command's program could not start.
    u32 (*run_click_command)(const ResultFile *file, const ResultLine *line);
};

extern UiEffects ui_effects;
