// The settings read once from settings.txt next to the executable. They hold
// their final values when load_settings returns and never change afterwards.
#pragma once

#include "foundation/base.h"
#include "render/text.h"

extern i32 font_size;      // pixel size of all text
extern i32 line_height;    // pixels between list rows
extern i32 text_y_offset;  // row top to text baseline
extern TextMetricRules text_metric_rules; // how those three follow the size
extern bool show_full_paths;
extern bool remember_last_path;
extern bool remember_last_query;
extern i64 max_file_size;  // bytes; 0 means no limit
extern bool use_ignore_files;  // .gitignore, .ignore and git's exclude files
extern bool skip_binary_files; // files with a NUL in their first 8000 bytes
extern Str file_filter;        // the Files row's text at first start
extern u32 search_threads; // threads that read and scan files; 0: one per usable core
extern i64 memory_cache_mb; // MB of searched folders kept in memory; below 0 the default, 0 none
extern Str left_click_cmd;
extern Str right_click_cmd;
// How the query matches, until the toggles are first flipped (saved_toggles.txt).
extern u8 ignore_case; // an IgnoreCase: no, yes or smart
extern bool whole_word;
extern bool regex;

// An ignore_case value: "smart" in any letter case, else a boolean (yes or no).
u8 read_ignore_case(Str value);

// Reads settings.txt, applies the fallbacks, loads the font and hands the
// interface its settings (ui_settings).
void load_settings();
// The same with settings.txt and relative font paths in the given folder
// (ending in "/") instead of the executable's.
void load_settings_in(Str folder);
// Without font_size in the settings: 14 at 96 DPI and below (or an unknown
// DPI, 0), else 14 scaled by DPI / 96, rounded.
i32 default_font_size(i32 dpi);
// After load_settings: when no font could be loaded, prints one line naming
// the font files tried and returns false.
bool check_font_loaded();
