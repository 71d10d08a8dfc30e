// Start-up, the frame loop and the process-wide state they create.
#pragma once

#include "foundation/base.h"
#include "platform/os.h"

extern OsWindow *main_window;
extern Arena frame_arena;   // temporary strings of start-up and of one frame
extern StrBuf path_field;   // the folder to search
extern StrBuf query_field;  // the text to search for
extern StrBuf scratch_text; // row labels and click commands

// Returns the process exit code: 1 when the window cannot be opened, else
// main_loop's result.
int main_init();
// Runs until the window closes, then returns 0.
int main_loop();
