// Byte strings, growable strings and arrays, arenas and path text clean-up.
// Nothing here is thread-safe: every instance is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t i8;
typedef int16_t i16;
typedef int32_t i32;
typedef int64_t i64;
typedef float f32;
typedef double f64;

// A view of bytes; owns nothing. Producers in this module put a NUL after
// the bytes. The empty Str with a null data is the failure result.
struct Str {
    u64 size;
    char *data;
};

// An owned growable byte string, always NUL-terminated. Its first two fields
// have the layout of a Str.
struct StrBuf {
    u64 size;
    char *data;
    u64 capacity;
};

struct ArenaBlock {
    u64 capacity;
    u64 used;
    u8 *base;
};

// Bump allocator over a table of heap blocks; reset wholesale, never freed
// whole.
struct Arena {
    u64 capacity;
    u64 used;
    u8 *base;
    ArenaBlock *blocks;
    u64 index;
    u64 count;
    u64 min_block_size;
};

// Growable array of equal-sized elements; the element size is given to
// every operation.
struct Array {
    u64 count;
    u64 capacity;
    void *data;
};

// A Str over a string literal.
#define S(literal) (Str{sizeof(literal) - 1, (char *)(literal)})

inline Str str_of(const StrBuf &buffer) { return Str{buffer.size, buffer.data}; }
inline Str str_from_cstr(const char *text);
bool str_equal(Str a, Str b);
// The last byte of text equal to byte, or null.
const char *str_find_last(Str text, char byte);
// The offset just after the last byte equal to byte, or 0 when there is none.
inline u64 str_offset_after_last(Str text, char byte) {
    const char *found = str_find_last(text, byte);
    return found ? (u64)(found - text.data) + 1 : 0;
}

// Character classes: blanks separate words on a line; white space is blanks
// and line breaks.
inline bool char_is_blank(char c) { return c == ' ' || c == '\t'; }
inline bool char_is_white_space(char c) { return char_is_blank(c) || c == '\n' || c == '\r'; }
inline bool char_is_digit(char c) { return c >= '0' && c <= '9'; }

// Arena
Arena arena_create(u64 min_block_size);
void *arena_alloc(Arena *arena, u64 size);
// alignment: a power of two.
void *arena_alloc_aligned(Arena *arena, u64 size, u64 alignment);
void arena_reset(Arena *arena);
// arena_reset that also gives back to the heap every block past the first
// ones whose capacities add up to at most reserve bytes (all of them for 0):
// after a large job the arena keeps only that much for the next.
void arena_reset_keeping(Arena *arena, u64 reserve);
// parts: a list ended by a part whose data is null.
Str str_join(Arena *arena, const Str *parts);
Str str_copy(Arena *arena, Str text);

// Array
Array array_create(u64 element_size, u64 capacity);
void *array_push(Array *array, u64 element_size, const void *item);
void *array_insert(Array *array, u64 element_size, u64 position, const void *item);
template <typename T> inline T *array_at(const Array &array, u64 index) { return (T *)array.data + index; }

// StrBuf
StrBuf strbuf_create(u64 capacity);
StrBuf strbuf_from(u64 length, const void *bytes);
void strbuf_append(StrBuf *buffer, u64 length, const void *bytes);
void strbuf_insert(StrBuf *buffer, u64 position, u64 length, const void *bytes);
void strbuf_set(StrBuf *buffer, Str text);
void strbuf_free(StrBuf *buffer);

// Rewrites the text in place (line breaks, tabs and quotes to spaces,
// backslashes to slashes) and returns the view without outer spaces, and
// without trailing slashes unless keep_trailing_slash.
Str str_normalize_path(Str text, bool keep_trailing_slash);
// The path without trailing slashes, except that a root stays one: "/" for
// "/" or "//", "C:/" for "C:/" or "C://" ("C:" alone is not the root).
Str path_without_trailing_slashes(Str path);
// Whether the path is a root alone: "/", "//", "C:/", "C://".
inline bool path_is_root(Str path) {
    Str kept = path_without_trailing_slashes(path);
    return kept.size && kept.data[kept.size - 1] == '/';
}
// The bytes that separate a name from folder in a joined path: none after
// a root's "/".
inline u64 path_separator_size(Str folder) { return folder.size && folder.data[folder.size - 1] == '/' ? 0 : 1; }

inline Str str_from_cstr(const char *text) {
    u64 size = 0;
    while (text[size]) size++;
    return Str{size, (char *)text};
}
