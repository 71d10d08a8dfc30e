// What the interface works on. The application creates it at start-up: it
// opens the window, fills the field texts and the saved lists, and hands over
// the settings the interface follows.
#pragma once

#include "foundation/base.h"
#include "platform/os.h"
#include "render/text.h"
#include "search/search.h"

// Every text size, set or zoomed to, stays within these: smaller ones could
// not be read and larger ones cost seconds of rasterising per glyph.
const i32 SMALLEST_TEXT_SIZE = 6;
const i32 LARGEST_TEXT_SIZE = 200;

// Text metrics and options, filled by the application from its settings
// before the first frame; the defaults are those of an empty settings file.
struct UiSettings {
    i32 font_size = 14;     // pixel size of all text
    i32 line_height = 15;   // pixels between list rows
    i32 text_y_offset = 12; // row top to text baseline
    bool show_full_paths = false;
    Str left_click_cmd;  // click command templates
    Str right_click_cmd;
    SearchOptions search; // given with every search request
    TextMetricRules text_metric_rules; // how the three metrics follow a zoomed size
    i32 start_font_size = 14;          // the size zooming returns to
};

struct SavedEntry {
    u8 active; // 0 once unsaved: kept for this run, not written
    StrBuf text;
};

inline SavedEntry *saved_entry(const Array &list, u64 index) { return array_at<SavedEntry>(list, index); }

extern UiSettings ui_settings;
// All text at that size for the running session, the row metrics
// following by their rules.
void ui_set_text_size(i32 size);
extern OsWindow *main_window;
extern StrBuf path_field;   // the folder to search
extern StrBuf query_field;  // the text to search for
extern StrBuf filter_field; // the file filter: which files are searched
extern StrBuf scratch_text; // row labels and click commands
extern StrBuf searched_path; // the path of the latest search request, "~" expanded
extern Array saved_paths;   // of SavedEntry, the path field's saved folders
extern Array saved_queries; // of SavedEntry, the query field's saved queries
extern Array saved_filters; // of SavedEntry, the filter field's saved filters
extern bool paste_unreadable; // the last paste found text it could not read, for the status line
extern bool dropdown_open;  // the focused field's list of saved entries is shown
extern bool root_entered;   // Enter took the path field's bare root as the folder, until the path changes
