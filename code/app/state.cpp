// The state of the application itself; what the interface works on is in
// ui/state.h.
#include "app/main.h"

Arena frame_arena;
bool frame_trace;
FileWriter saved_files_writer;
