// The process heap every allocation of the program comes from (sizes are
// 32-bit). The one system service below the platform layer: each system's
// definitions lie with the rest of its code, in platform/SYSTEM/heap.cpp,
// and build into the foundation library.
#pragma once

#include "foundation/base.h"

void *os_alloc(u32 size);
void *os_alloc_zeroed(u32 size);
// Never called with null; on failure returns null and the old block is untouched.
void *os_realloc(void *block, u32 size);
void os_free(void *block);
