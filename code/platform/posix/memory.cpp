// The machine's physical memory over POSIX.
#include <unistd.h>

#include "platform/os.h"

u64 os_physical_memory() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long page_size = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && page_size > 0 ? (u64)pages * (u64)page_size : 0;
}
