// The machine's physical memory over Win32.
#include "platform/win32/win32.h"

u64 os_physical_memory() {
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof(status);
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}
