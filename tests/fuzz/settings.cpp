// The settings reader on any file: whatever it holds, the values loaded stay
// within their limits.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "../support/temp_tree.h"
#include "app/main.h"
#include "app/settings.h"

static TempTree folder; // removed at exit

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!frame_arena.blocks) frame_arena = arena_create(1000000);
    folder.file("settings.txt", std::string((const char *)data, size));
    load_settings_in(str_view(folder.root_slash));
    arena_reset(&frame_arena);
    bool within = font_size >= 6 && font_size <= 200 && line_height >= 1 && line_height <= 1000 &&
                  text_y_offset >= -1000 && text_y_offset <= 1000 && max_file_size >= 0 &&
                  ui_settings.font_size == font_size && ui_settings.line_height == line_height;
    if (!within) abort();
    return 0;
}
