// Standard output: the sink of the program's few diagnostic lines.
#include "platform/win32/win32.h"

void os_write_stdout(Str text) {
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data, (DWORD)(text.size < 0xFFFFFFFF ? text.size : 0xFFFFFFFF),
              &written, nullptr);
}
