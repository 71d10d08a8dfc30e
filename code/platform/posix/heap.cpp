// The process heap. Built into the foundation library: it includes nothing
// of the platform layer.
#include <malloc.h>

#include <cstdlib>

#include "foundation/heap.h"

// Blocks of a megabyte or more (arena blocks, store chunks) are mapped on
// their own, so freeing one gives its memory back to the system. Left to
// itself, glibc raises this threshold after the first such block is freed
// and keeps the later ones in its heap, where they stay after their free.
static const int fixed_mapping_threshold = mallopt(M_MMAP_THRESHOLD, 1 << 20);

void *os_alloc(u32 size) { return malloc(size ? size : 1); }

void *os_alloc_zeroed(u32 size) { return calloc(1, size ? size : 1); }

void *os_realloc(void *block, u32 size) { return realloc(block, size ? size : 1); }

void os_free(void *block) { free(block); }
