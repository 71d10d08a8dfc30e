// The process heap. Built into the foundation library: it includes nothing
// of the platform layer.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "foundation/heap.h"

void *os_alloc(u32 size) { return HeapAlloc(GetProcessHeap(), 0, size); }

void *os_alloc_zeroed(u32 size) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size); }

void *os_realloc(void *block, u32 size) { return HeapReAlloc(GetProcessHeap(), 0, block, size); }

void os_free(void *block) { HeapFree(GetProcessHeap(), 0, block); }
