// The entry of the Windows program: a GUI-subsystem process whose exit code
// is main_init's result.
#include "platform/win32/win32.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return main_init(); }
