#include "ui/state.h"

#include "ui/effects.h"

UiSettings ui_settings;
OsWindow *main_window;
StrBuf path_field;
StrBuf query_field;
StrBuf scratch_text;
StrBuf searched_path;
Array saved_paths;
Array saved_queries;
UiEffects ui_effects;
