#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "../support/text.h"
#include "foundation/base.h"
#include "foundation/number.h"
#include "foundation/heap.h"

// The program never frees an arena; tests give their blocks back.
static void arena_release(Arena *arena) {
    for (u64 i = 0; i < arena->count; i++) os_free(arena->blocks[i].base);
    os_free(arena->blocks);
    *arena = Arena{};
}

TEST(StrBuf, CapacityFromLength) {
    struct { u64 length, capacity; } cases[] = {{0, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}, {1000, 1024}};
    char bytes[1024] = {};
    for (auto c : cases) {
        StrBuf b = strbuf_from(c.length, bytes);
        EXPECT_EQ(b.capacity, c.capacity) << c.length;
        EXPECT_EQ(b.size, c.length);
        EXPECT_EQ(b.data[b.size], 0);
        strbuf_free(&b);
    }
}

TEST(StrBuf, AppendInsertAndSet) {
    StrBuf b = strbuf_from(3, "abc");
    strbuf_append(&b, 0, nullptr);
    strbuf_append(&b, 0, "zz");
    EXPECT_EQ(text_of(str_of(b)), "abc");
    strbuf_insert(&b, 3, 2, "de"); // at size: appends
    strbuf_insert(&b, 0, 2, "01");
    strbuf_insert(&b, 99, 1, "!");
    EXPECT_EQ(text_of(str_of(b)), "01abcde!");
    EXPECT_EQ(b.capacity, 8u);
    strbuf_append(&b, 1, nullptr); // counted, left for the caller
    EXPECT_EQ(b.size, 9u);
    EXPECT_EQ(b.capacity, 16u);
    EXPECT_EQ(b.data[9], 0);
    strbuf_set(&b, S("x"));
    EXPECT_EQ(text_of(str_of(b)), "x");
    strbuf_free(&b);
}

TEST(StrBuf, SetFromAViewOfItselfSurvivesGrowth) {
    // size 6 + length 3 exceeds capacity 8: the block is reallocated.
    StrBuf b = strbuf_from(6, "  abc ");
    strbuf_set(&b, Str{3, b.data + 2});
    EXPECT_EQ(text_of(str_of(b)), "abc");
    EXPECT_EQ(b.capacity, 16u);
    strbuf_free(&b);
}

TEST(StrBuf, ZeroCapacityBufferGrows) {
    StrBuf b = {};
    strbuf_append(&b, 5, "hello");
    EXPECT_EQ(text_of(str_of(b)), "hello");
    EXPECT_GE(b.capacity, 5u);
    StrBuf c = {};
    strbuf_set(&c, S("a longer text than eight"));
    EXPECT_EQ(text_of(str_of(c)), "a longer text than eight");
    strbuf_free(&b);
    strbuf_free(&c);
}

TEST(StrBuf, FailedGrowthKeepsOldText) {
    StrBuf b = strbuf_from(4, "keep");
    strbuf_append(&b, 0xFFFFFFF0ull, nullptr); // cannot fit 32-bit heap sizes
    EXPECT_EQ(text_of(str_of(b)), "keep");
    EXPECT_EQ(b.capacity, 8u);
    strbuf_free(&b);
}

TEST(Array, GrowthRules) {
    Array small = array_create(16, 128);
    for (int i = 0; i < 129; i++) array_push(&small, 16, nullptr);
    EXPECT_EQ(small.capacity, 256u);

    struct Big { u8 bytes[40]; };
    Array big = array_create(sizeof(Big), 100000);
    for (u64 i = 0; i < 100001; i++) array_push(&big, sizeof(Big), nullptr);
    EXPECT_EQ(big.capacity, 100000u + 1048576u);
    os_free(small.data);
    os_free(big.data);
}

TEST(Array, ZeroCapacityArrayGrowsAndInsertKeepsOrder) {
    Array a = {};
    int values[] = {1, 3, 4};
    for (int v : values) array_push(&a, sizeof(int), &v);
    int two = 2, zero = 0, five = 5;
    array_insert(&a, sizeof(int), 1, &two);
    array_insert(&a, sizeof(int), 0, &zero);
    array_insert(&a, sizeof(int), 99, &five);
    ASSERT_EQ(a.count, 6u);
    for (int i = 0; i < 6; i++) EXPECT_EQ(*array_at<int>(a, i), i);
    os_free(a.data);
}

TEST(Array, FailedGrowthEmptiesTheArray) {
    Array a = array_create(0x10000000, 1); // 256 MiB elements: doubling exceeds 32 bits
    if (a.capacity == 0) GTEST_SKIP() << "no memory for the first element";
    array_push(&a, 0x10000000, nullptr);
    EXPECT_EQ(array_push(&a, 0x10000000, nullptr), nullptr);
    EXPECT_EQ(a.count, 0u);
    EXPECT_EQ(a.capacity, 0u);
    EXPECT_EQ(a.data, nullptr);
}

TEST(Arena, LargeRequestGetsExactBlock) {
    Arena arena = arena_create(1000000);
    void *p = arena_alloc(&arena, 2000000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(arena.count, 2u);
    EXPECT_EQ(arena.blocks[1].capacity, 2000008u);
    u64 header;
    memcpy(&header, (u8 *)p - 8, 8);
    EXPECT_EQ(header, 2000008u);
    arena_release(&arena);
}

TEST(Arena, ResetReusesBlocksWithoutOverlap) {
    Arena arena = arena_create(1000);
    arena_alloc(&arena, 900);
    arena_alloc(&arena, 500);  // new block of 1000
    arena_alloc(&arena, 5000); // new exact block of 5008
    ASSERT_EQ(arena.count, 3u);
    arena_reset(&arena);
    u8 *first = (u8 *)arena_alloc(&arena, 10);
    EXPECT_EQ(first, arena.blocks[0].base + 8);

    // Block 1 is too small for 4000 bytes and stays idle; block 2 is reused.
    u8 *big = (u8 *)arena_alloc(&arena, 4000);
    EXPECT_EQ(big, arena.blocks[2].base + 8);
    EXPECT_EQ(arena.count, 3u);

    // Every byte handed out since the reset belongs to one allocation only.
    std::map<u8 *, u64> pieces = {{first, 10}, {big, 4000}};
    for (u64 size : {300, 700, 992, 1, 0, 2000, 64}) {
        u8 *piece = (u8 *)arena_alloc(&arena, size);
        ASSERT_NE(piece, nullptr);
        pieces[piece] = size;
    }
    u8 *end_of_previous = nullptr;
    for (auto &piece : pieces) {
        EXPECT_GE(piece.first, end_of_previous);
        end_of_previous = piece.first + piece.second;
    }
    arena_release(&arena);
}

// Blocks past the reserve go back to the heap; the arena then serves as
// before, from fresh blocks when the kept ones are full.
TEST(Arena, ResetKeepingGivesBackTheBlocksPastTheReserve) {
    struct { u64 reserve, kept; } cases[] = {{0, 0}, {999, 0}, {1000, 1}, {2999, 2}, {8008, 3}, {100000, 3}};
    for (auto c : cases) {
        Arena arena = arena_create(1000);
        arena_alloc(&arena, 900);
        arena_alloc(&arena, 900);  // a second block of 1000
        arena_alloc(&arena, 5000); // an exact block of 5008
        ASSERT_EQ(arena.count, 3u);
        u8 *second = arena.blocks[1].base;
        arena_reset_keeping(&arena, c.reserve);
        EXPECT_EQ(arena.count, c.kept) << c.reserve;
        EXPECT_EQ(arena.used, 0u);
        std::map<u8 *, u64> pieces;
        for (u64 size : {900, 900, 5000, 10}) {
            u8 *piece = (u8 *)arena_alloc(&arena, size);
            ASSERT_NE(piece, nullptr) << c.reserve;
            memset(piece, 0xAB, size);
            pieces[piece] = size;
        }
        if (c.kept >= 2) {
            EXPECT_EQ(arena.blocks[1].base, second) << "a kept block is used again";
        }
        u8 *end_of_previous = nullptr;
        for (auto &piece : pieces) {
            EXPECT_GE(piece.first, end_of_previous) << c.reserve;
            end_of_previous = piece.first + piece.second;
        }
        arena_release(&arena);
    }
}

TEST(Arena, JoinAndCopy) {
    Arena arena = arena_create(64);
    Str parts[] = {S("D:/a"), S("/"), S("x.txt"), Str{0, nullptr}};
    Str joined = str_join(&arena, parts);
    EXPECT_EQ(text_of(joined), "D:/a/x.txt");
    EXPECT_EQ(joined.data[joined.size], 0);
    Str none[] = {Str{0, nullptr}};
    Str empty = str_join(&arena, none);
    EXPECT_EQ(empty.size, 0u);
    ASSERT_NE(empty.data, nullptr);
    EXPECT_EQ(empty.data[0], 0);
    Str copy = str_copy(&arena, S("abc"));
    EXPECT_EQ(text_of(copy), "abc");
    EXPECT_EQ(copy.data[3], 0);
    arena_release(&arena);
}

TEST(Arena, AlignedAllocationsAfterOddSizes) {
    Arena arena = arena_create(256);
    for (u64 alignment : {1, 2, 8, 16, 64}) {
        arena_alloc(&arena, 3);
        u8 *block = (u8 *)arena_alloc_aligned(&arena, 40, alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ((uintptr_t)block % alignment, 0u) << alignment;
        memset(block, 0xAB, 40);
        u8 *next = (u8 *)arena_alloc(&arena, 1);
        EXPECT_TRUE(next >= block + 40 || next < block) << "the next allocation overlaps";
    }
    arena_release(&arena);
}

TEST(Str, FindLast) {
    struct { Str text; char byte; i64 at; } cases[] = {
        {S("a/b/c"), '/', 3}, {S("/"), '/', 0}, {S("abc"), '/', -1}, {S(""), '/', -1}, {Str{0, nullptr}, '/', -1},
        {Str{3, (char *)"a\0b"}, 0, 1}, {Str{4, (char *)"a\0b\0"}, 0, 3},
    };
    for (auto &c : cases) {
        const char *found = str_find_last(c.text, c.byte);
        EXPECT_EQ(found ? found - c.text.data : -1, c.at) << text_of(c.text);
    }
}

TEST(NormalizePath, Cases) {
    struct { const char *in; bool keep; const char *out; } cases[] = {
        {" \"D:\\tools\\\" ", true, "D:/tools/"},
        {" \"D:\\tools\\\" ", false, "D:/tools"},
        {"    ", true, ""},
        {"//", true, "//"},
        {"//", false, "/"},
        {"a\tb\r\nc", true, "a b  c"},
        {"x/ /", false, "x/ "},
    };
    for (auto c : cases) {
        std::string buffer = c.in;
        Str result = str_normalize_path(Str{buffer.size(), &buffer[0]}, c.keep);
        EXPECT_EQ(text_of(result), c.out) << c.in;
    }
}

// A root keeps its slash, so that it still names the root.
TEST(NormalizePath, RootsStayRoots) {
    struct { const char *in; const char *out; bool root; } cases[] = {
        {"/", "/", true}, {"//", "/", true}, {"///", "/", true}, {"/a/", "/a", false}, {"/a//b//", "/a//b", false},
        {"C:/", "C:/", true}, {"C://", "C:/", true}, {"C:", "C:", false}, {"C:/x/", "C:/x", false},
        {"a//", "a", false}, {"ab:/", "ab:", false}, {"", "", false},
    };
    for (auto c : cases) {
        std::string buffer = c.in;
        EXPECT_EQ(path_is_root(Str{buffer.size(), &buffer[0]}), c.root) << c.in;
        EXPECT_EQ(text_of(path_without_trailing_slashes(Str{buffer.size(), &buffer[0]})), c.out) << c.in;
    }
}

TEST(Numbers, ToBool) {
    const char *yes[] = {"YES", "Ok", "tRuE", "y", "Y", "1"};
    const char *no[] = {"yes ", "on", "2", "", "0", "no", "false"};
    for (auto t : yes) EXPECT_TRUE(str_to_bool(str_from_cstr(t))) << t;
    for (auto t : no) EXPECT_FALSE(str_to_bool(str_from_cstr(t))) << t;
}

TEST(Numbers, ToF64) {
    struct { const char *in; f64 out; } cases[] = {
        {"1.5", 1.5}, {"-0.25", -0.25}, {".5", 0.5}, {"7", 7.0}, {"1.", 1.0}, {"", 0.0},
        {"1e3", 103.0}, {"+5", 5.0}, {"2147483648", 2147483648.0}, {"12345678901", 12345678901.0},
        {"99999999999999999999999", 1e18}, {"-999999999999999999999999999999", -1e18},
        {"1.99999999999999999999999999999999999999999", 2.0},
        {"1.25", 1.25},
    };
    for (auto c : cases) EXPECT_EQ(str_to_f64(str_from_cstr(c.in)), c.out) << c.in;
    f64 minus_zero = str_to_f64(S("-"));
    EXPECT_EQ(minus_zero, 0.0);
    EXPECT_TRUE(std::signbit(minus_zero));
}

TEST(Numbers, InsertI64) {
    struct { i64 value; const char *out; } cases[] = {
        {0, "0"}, {7, "7"}, {120, "120"}, {-45, "-45"}, {INT64_MIN, "-9223372036854775808"},
    };
    for (auto c : cases) {
        StrBuf b = strbuf_from(2, "<>");
        strbuf_insert_i64(&b, 1, c.value);
        EXPECT_EQ(text_of(str_of(b)), std::string("<") + c.out + ">");
        strbuf_free(&b);
    }
}
