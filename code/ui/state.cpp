#include "ui/state.h"

#include "ui/effects.h"

UiSettings ui_settings;
OsWindow *main_window;
StrBuf path_field;
StrBuf query_field;
StrBuf filter_field;
StrBuf scratch_text;
StrBuf searched_path;
Array saved_paths;
Array saved_queries;
Array saved_filters;
bool paste_unreadable;
bool dropdown_open;
bool root_entered;
UiEffects ui_effects;

void ui_set_text_size(i32 size) {
    TextMetrics metrics = text_metrics_at(size, ui_settings.text_metric_rules);
    ui_settings.font_size = metrics.font_size;
    ui_settings.line_height = metrics.line_height;
    ui_settings.text_y_offset = metrics.text_y_offset;
}
