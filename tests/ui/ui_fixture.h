// A clean interface state per test: empty fields and key table, a window with
// an in-memory canvas, and recorders in place of the clipboard, the shell,
// the saved-list files and the click commands.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/temp_tree.h"
#include "platform/os.h"
#include "search/search.h"
#include "search/worker.h"
#include "ui/edit.h"
#include "ui/effects.h"
#include "ui/field.h"
#include "ui/input.h"
#include "ui/state.h"

// The interface's settings under the names of the settings file.
inline i32 &font_size = ui_settings.font_size;
inline i32 &line_height = ui_settings.line_height;
inline i32 &text_y_offset = ui_settings.text_y_offset;
inline bool &show_full_paths = ui_settings.show_full_paths;
inline Str &left_click_cmd = ui_settings.left_click_cmd;
inline Str &right_click_cmd = ui_settings.right_click_cmd;

struct UiRecord {
    std::string clipboard;
    bool clipboard_set = false;
    bool clipboard_unreadable = false;
    std::vector<std::string> opened;        // paths given to the shell
    std::vector<Array *> written_lists;     // saved lists rewritten, in order
    std::vector<std::string> written_texts; // the field text at each rewrite
    std::vector<std::string> commands;      // scratch_text at each click command
    std::vector<u32> command_rows;
    std::vector<MatchOptions> toggle_writes; // the toggles at each write of their file
    u32 command_status = 0; // what a click command reports: 1 cannot start
};
extern UiRecord ui_record;

class UiTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override;
    // A clean interface state, for each test and for each row of a table test.
    void reset();

    // Window events, delivered through handle_os_event.
    void key(u16 code, u8 state);
    void press(u16 code) { key(code, OS_STATE_PRESSED); }
    void release(u16 code) { key(code, OS_STATE_RELEASED); }
    // A press and release, with the given modifiers held around it.
    void stroke(u16 code, std::vector<u16> modifiers = {});
    void type_unit(u32 code);
    void type(const char *ascii);
    void move_mouse(i32 x, i32 y);
    void button(u16 code, u8 state, i32 x, i32 y);
    void wheel(i32 steps);
    void next_frame() { input_begin_frame(); }

    void set_text(StrBuf *field, const char *text);
    void focus(StrBuf *field, i32 anchor, i32 caret);
    TextSelection selection() const;
    void add_saved(Array *list, const char *text, u8 active = 1);
    // Fills the completion stores as the worker does for the path text.
    void list_completions(const std::string &path_text);

    Canvas &canvas() { return main_window->canvas; }
    // The client area and its canvas, up to 400 pixels high.
    void set_client_height(i32 height) { main_window->client_h = canvas().height = height; }
    u32 pixel(i32 x, i32 y) { return canvas().pixels[(u64)y * (u64)canvas().width + (u64)x]; }
    void clear_canvas(u32 colour = 0xFF1A1A1A);
    // A row layout as the frame loop sets it up, mouse in client coordinates.
    RowLayout layout(i32 mouse_x = -1, i32 mouse_y = -1) const;
};
