#include "app/click.h"
#include "app/main.h"
#include "app/saved.h"

const UiEffects app_effects = {
    os_get_clipboard_text, os_set_clipboard_text, os_shell_open, write_saved_list, write_saved_toggles, expand_click_command,
};
