// The process-wide state that start-up creates and every subsystem shares.
#include "app/main.h"

OsWindow *main_window;
Arena frame_arena;
StrBuf path_field;
StrBuf query_field;
StrBuf scratch_text;
