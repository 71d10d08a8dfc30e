#include "app/settings.h"

#include "platform/os.h"

i32 font_size = 14;
i32 line_height = 15;
i32 text_y_offset = 12;
bool show_full_paths = false;
bool remember_last_path = true;
bool remember_last_query = true;
i64 max_file_size = 10000000;
Str left_click_cmd = os_default_click_template(false);
Str right_click_cmd = os_default_click_template(true);
