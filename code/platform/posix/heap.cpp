// The process heap. Built into the foundation library: it includes nothing
// of the platform layer.
#include <cstdlib>

#include "foundation/heap.h"

void *os_alloc(u32 size) { return malloc(size ? size : 1); }

void *os_alloc_zeroed(u32 size) { return calloc(1, size ? size : 1); }

void *os_realloc(void *block, u32 size) { return realloc(block, size ? size : 1); }

void os_free(void *block) { free(block); }
