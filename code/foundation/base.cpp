#include "foundation/base.h"

#include <cstring>

#include "foundation/heap.h"

static const u64 ARRAY_LINEAR_GROWTH_BYTES = 1048576;
static const u64 ARRAY_LINEAR_GROWTH_ELEMENTS = 1048576;
static const u64 STRBUF_LINEAR_GROWTH = 67108864;
static const u64 HEAP_SIZE_LIMIT = 0xFFFFFFFFull;

bool str_equal(Str a, Str b) {
    return a.size == b.size && (a.size == 0 || memcmp(a.data, b.data, a.size) == 0);
}

const char *str_find_last(Str text, char byte) {
    for (u64 i = text.size; i > 0; i--) {
        if (text.data[i - 1] == byte) return text.data + i - 1;
    }
    return nullptr;
}

// Arena -----------------------------------------------------------------

Arena arena_create(u64 min_block_size) {
    Arena arena = {};
    arena.min_block_size = min_block_size;
    arena.blocks = (ArenaBlock *)os_alloc(sizeof(ArenaBlock));
    u8 *first = min_block_size <= HEAP_SIZE_LIMIT ? (u8 *)os_alloc((u32)min_block_size) : nullptr;
    arena.capacity = min_block_size;
    arena.base = first;
    arena.count = arena.blocks ? 1 : 0;
    if (arena.blocks) arena.blocks[0] = ArenaBlock{min_block_size, 0, first};
    return arena;
}

static void *arena_take(Arena *arena, u64 total) {
    u64 *header = (u64 *)(arena->base + arena->used);
    memcpy(header, &total, sizeof(total));
    arena->used += total;
    return (u8 *)header + sizeof(u64);
}

void *arena_alloc(Arena *arena, u64 size) {
    u64 total = size + sizeof(u64);
    if (arena->base && arena->used + total <= arena->capacity) return arena_take(arena, total);

    u64 needed = total > arena->min_block_size ? total : arena->min_block_size;
    for (u64 i = arena->index + 1; i < arena->count; i++) {
        ArenaBlock *block = &arena->blocks[i];
        if (block->capacity >= needed && block->base) {
            block->used = 0;
            arena->capacity = block->capacity;
            arena->used = 0;
            arena->base = block->base;
            arena->index = i;
            return arena_take(arena, total);
        }
    }

    u8 *fresh = needed <= HEAP_SIZE_LIMIT ? (u8 *)os_alloc((u32)needed) : nullptr;
    u64 table_bytes = (arena->count + 1) * sizeof(ArenaBlock);
    ArenaBlock *table = nullptr;
    if (fresh && table_bytes <= HEAP_SIZE_LIMIT) {
        table = arena->blocks ? (ArenaBlock *)os_realloc(arena->blocks, (u32)table_bytes)
                              : (ArenaBlock *)os_alloc((u32)table_bytes);
    }
    if (!table) {
        if (fresh) os_free(fresh);
        arena->capacity = needed;
        arena->base = nullptr;
        return nullptr;
    }
    arena->blocks = table;
    arena->blocks[arena->count] = ArenaBlock{needed, 0, fresh};
    arena->index = arena->count;
    arena->count++;
    arena->capacity = needed;
    arena->used = 0;
    arena->base = fresh;
    return arena_take(arena, total);
}

void *arena_alloc_aligned(Arena *arena, u64 size, u64 alignment) {
    // Allocations start wherever the last one ended; the padding goes in front.
    u8 *bytes = (u8 *)arena_alloc(arena, size + alignment - 1);
    if (!bytes) return nullptr;
    return bytes + ((alignment - (uintptr_t)bytes % alignment) % alignment);
}

void arena_reset(Arena *arena) {
    if (!arena->blocks || arena->count == 0) {
        arena->used = 0;
        arena->capacity = 0;
        arena->base = nullptr;
        arena->index = 0;
        return;
    }
    arena->blocks[0].used = 0;
    arena->capacity = arena->blocks[0].capacity;
    arena->used = 0;
    arena->base = arena->blocks[0].base;
    arena->index = 0;
}

void arena_reset_keeping(Arena *arena, u64 reserve) {
    u64 kept = 0, kept_bytes = 0;
    while (kept < arena->count && kept_bytes + arena->blocks[kept].capacity <= reserve) {
        kept_bytes += arena->blocks[kept++].capacity;
    }
    for (u64 i = kept; i < arena->count; i++) {
        if (arena->blocks[i].base) os_free(arena->blocks[i].base);
    }
    if (arena->blocks) arena->count = kept;
    arena_reset(arena);
}

Str str_join(Arena *arena, const Str *parts) {
    u64 total = 0;
    for (const Str *part = parts; part->data; part++) total += part->size;
    char *bytes = (char *)arena_alloc(arena, total + 1);
    if (!bytes) return Str{0, nullptr};
    u64 at = 0;
    for (const Str *part = parts; part->data; part++) {
        memcpy(bytes + at, part->data, part->size);
        at += part->size;
    }
    bytes[at] = 0;
    return Str{total, bytes};
}

Str str_copy(Arena *arena, Str text) {
    char *bytes = (char *)arena_alloc(arena, text.size + 1);
    if (!bytes) return Str{0, nullptr};
    if (text.size) memcpy(bytes, text.data, text.size);
    bytes[text.size] = 0;
    return Str{text.size, bytes};
}

// Array -----------------------------------------------------------------

Array array_create(u64 element_size, u64 capacity) {
    Array array = {};
    u64 bytes = element_size * capacity;
    if (bytes <= HEAP_SIZE_LIMIT) array.data = os_alloc((u32)(bytes ? bytes : 1));
    array.capacity = array.data ? capacity : 0;
    return array;
}

// Makes room for one more element. An array of capacity 0 (failed creation
// or emptied by a failed growth) restarts at one element, since doubling
// alone would never leave 0.
static bool array_grow(Array *array, u64 element_size) {
    if (array->count + 1 <= array->capacity && array->data) return true;
    u64 capacity = array->capacity ? array->capacity : 1;
    while (capacity < array->count + 1) {
        if (capacity * element_size < ARRAY_LINEAR_GROWTH_BYTES) capacity *= 2;
        else capacity += ARRAY_LINEAR_GROWTH_ELEMENTS;
    }
    u64 bytes = capacity * element_size;
    void *data = nullptr;
    if (bytes <= HEAP_SIZE_LIMIT) {
        data = array->data ? os_realloc(array->data, (u32)bytes) : os_alloc((u32)bytes);
    }
    if (!data) {
        if (array->data) os_free(array->data);
        *array = Array{};
        return false;
    }
    array->data = data;
    array->capacity = capacity;
    return true;
}

void *array_push(Array *array, u64 element_size, const void *item) {
    if (!array_grow(array, element_size)) return nullptr;
    u8 *slot = (u8 *)array->data + array->count * element_size;
    if (item) memcpy(slot, item, element_size);
    array->count++;
    return slot;
}

void *array_insert(Array *array, u64 element_size, u64 position, const void *item) {
    if (position >= array->count) return array_push(array, element_size, item);
    if (!array_grow(array, element_size)) return nullptr;
    u8 *slot = (u8 *)array->data + position * element_size;
    memmove(slot + element_size, slot, (array->count - position) * element_size);
    if (item) memcpy(slot, item, element_size);
    array->count++;
    return slot;
}

// StrBuf ----------------------------------------------------------------

StrBuf strbuf_create(u64 capacity) {
    StrBuf buffer = {};
    if (capacity + 1 <= HEAP_SIZE_LIMIT) buffer.data = (char *)os_alloc((u32)(capacity + 1));
    if (!buffer.data) return buffer;
    buffer.data[0] = 0;
    buffer.capacity = capacity;
    return buffer;
}

StrBuf strbuf_from(u64 length, const void *bytes) {
    u64 capacity = 8;
    while (capacity < length) capacity *= 2;
    StrBuf buffer = strbuf_create(capacity);
    if (!buffer.data) return buffer;
    if (length) memcpy(buffer.data, bytes, length);
    buffer.size = length;
    buffer.data[length] = 0;
    return buffer;
}

// Grows the block until it holds `needed` bytes. On failure the old block and
// its text stay as they were. A buffer of capacity 0 starts from 8.
static bool strbuf_reserve(StrBuf *buffer, u64 needed) {
    if (needed <= buffer->capacity && buffer->data) return true;
    u64 capacity = buffer->capacity ? buffer->capacity : 8;
    while (capacity < needed) {
        if (capacity > STRBUF_LINEAR_GROWTH - 1) capacity += STRBUF_LINEAR_GROWTH;
        else capacity *= 2;
    }
    if (capacity + 1 > HEAP_SIZE_LIMIT) return false;
    char *data = buffer->data ? (char *)os_realloc(buffer->data, (u32)(capacity + 1))
                              : (char *)os_alloc((u32)(capacity + 1));
    if (!data) return false;
    if (!buffer->data) data[0] = 0;
    buffer->data = data;
    buffer->capacity = capacity;
    return true;
}

void strbuf_append(StrBuf *buffer, u64 length, const void *bytes) {
    strbuf_insert(buffer, buffer->size, length, bytes);
}

void strbuf_insert(StrBuf *buffer, u64 position, u64 length, const void *bytes) {
    if (length == 0) return;
    if (!strbuf_reserve(buffer, buffer->size + length)) return;
    if (position > buffer->size) position = buffer->size;
    memmove(buffer->data + position + length, buffer->data + position, buffer->size - position);
    if (bytes) memcpy(buffer->data + position, bytes, length);
    buffer->size += length;
    buffer->data[buffer->size] = 0;
}

void strbuf_set(StrBuf *buffer, Str text) {
    // The text may be a view into this very buffer, which growing can move.
    bool inside = buffer->data && text.data >= buffer->data && text.data <= buffer->data + buffer->size;
    u64 offset = inside ? (u64)(text.data - buffer->data) : 0;
    if (!strbuf_reserve(buffer, buffer->size + text.size)) return;
    if (inside) text.data = buffer->data + offset;
    if (text.size) memmove(buffer->data, text.data, text.size);
    buffer->size = text.size;
    buffer->data[text.size] = 0;
}

void strbuf_free(StrBuf *buffer) {
    if (buffer->data) os_free(buffer->data);
    *buffer = StrBuf{};
}

// Path text -------------------------------------------------------------

Str str_normalize_path(Str text, bool keep_trailing_slash) {
    for (u64 i = 0; i < text.size; i++) {
        char c = text.data[i];
        if (c == '\n' || c == '\r' || c == '\t' || c == '"') text.data[i] = ' ';
        else if (c == '\\') text.data[i] = '/';
    }
    u64 start = 0;
    while (start < text.size && text.data[start] == ' ') start++;
    if (start == text.size) return Str{0, text.data ? text.data + start : nullptr};
    u64 end = text.size;
    while (end > start && text.data[end - 1] == ' ') end--;
    Str cleaned = {end - start, text.data + start};
    return keep_trailing_slash ? cleaned : path_without_trailing_slashes(cleaned);
}

Str path_without_trailing_slashes(Str path) {
    u64 end = path.size;
    while (end && path.data[end - 1] == '/') end--;
    bool drive_root = end == 2 && path.data[1] == ':';
    if (end < path.size && (end == 0 || drive_root)) end++;
    return Str{end, path.data};
}
