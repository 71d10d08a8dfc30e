#include <gtest/gtest.h>

#include <string>

#include "foundation/utf8.h"

TEST(Utf8, DecodeTakesValidSequencesWhole) {
    struct { std::string bytes; u32 length, code; } cases[] = {
        {"A", 1, 'A'},
        {std::string("\0", 1), 1, 0},
        {"\xC2\xA9", 2, 0xA9},
        {"\xDF\xBF", 2, 0x7FF},
        {"\xE0\xA0\x80", 3, 0x800},
        {"\xE4\xB8\xAD", 3, 0x4E2D},
        {"\xEF\xBF\xBD", 3, 0xFFFD},
        {"\xF0\x90\x80\x80", 4, 0x10000},
        {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"\xC3\xA9z", 2, 0xE9}, // what follows is not taken
    };
    for (auto &c : cases) {
        u32 code = 0xDEAD;
        EXPECT_EQ(utf8_decode((const u8 *)c.bytes.data(), c.bytes.size(), &code), c.length) << c.bytes;
        EXPECT_EQ(code, c.code) << c.bytes;
    }
}

TEST(Utf8, DecodeTurnsAwayWhatIsNotUtf8) {
    // "" was found by the fuzz target: no bytes are no sequence.
    for (std::string bytes : {"", "\x80", "\xBF", "\xC0\x80", "\xC1\xBF", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF0\x8F\xBF\xBF",
                              "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\xC3", "\xE4\xB8", "\xC3z", "\xE4z\xAD"}) {
        u32 code = 0;
        EXPECT_EQ(utf8_decode((const u8 *)bytes.data(), bytes.size(), &code), 0u) << bytes;
    }
}

TEST(Utf8, BoundaryKeepsCharactersWhole) {
    Str text = S("a\xE4\xB8\xAD" "b"); // a 中 b
    struct { u64 offset, boundary; } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 4}, {5, 5}, {9, 5}};
    for (auto c : cases) EXPECT_EQ(utf8_boundary_at_or_before(text, c.offset), c.boundary) << c.offset;
    Str stray = S("\x80\x80\x80\x80\x80");
    EXPECT_EQ(utf8_boundary_at_or_before(stray, 4), 4u) << "no start within reach: the offset itself";
}
