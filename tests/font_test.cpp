#include "machine.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

using Picture = std::array<std::string, 8>;

const uint8_t* glyph(int code) {
    return pc::rom_font() + 8 * code;
}

bool pixel(int code, int row, int column) {
    return (glyph(code)[row] & (0x80 >> column)) != 0;
}

bool row_set(int code, int row) {
    return glyph(code)[row] != 0;
}

Picture picture(int code) {
    Picture rows;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) rows[r] += pixel(code, r, c) ? '#' : '.';
    return rows;
}

std::string shown(int code) {
    return std::string("'") + static_cast<char>(code) + "'";
}

// Taken while the program starts up, as the text module takes its reference:
// the font has to be in place before any other file's static initializers run.
std::array<uint8_t, 8> g_h_at_start_up = [] {
    std::array<uint8_t, 8> rows{};
    std::memcpy(rows.data(), pc::rom_font() + 8 * 'H', rows.size());
    return rows;
}();

TEST(FontTest, SpaceControlCodesAndDeleteAreBlank) {
    for (int code = 0; code < 128; ++code) {
        if (code > ' ' && code < 127) continue;
        for (int r = 0; r < 8; ++r) EXPECT_EQ(glyph(code)[r], 0) << "code " << code << " row " << r;
    }
}

TEST(FontTest, EveryPrintableGlyphIsDrawnAndDistinct) {
    for (int a = 33; a <= 126; ++a) {
        bool any = false;
        for (int r = 0; r < 8; ++r) any = any || row_set(a, r);
        EXPECT_TRUE(any) << shown(a) << " is blank";
        for (int b = a + 1; b <= 126; ++b)
            EXPECT_NE(std::memcmp(glyph(a), glyph(b), 8), 0) << shown(a) << " and " << shown(b);
    }
}

// Whole pictures pin the layout: the glyph's place in the table, the top row
// first, and bit 7 as the leftmost pixel (L, / and p are not symmetric).
TEST(FontTest, GlyphsAreStoredTopRowFirstWithBit7Leftmost) {
    struct Case {
        char code;
        Picture rows;
    };
    // clang-format off
    const Case cases[] = {
        {'I', {".####...",
               "..##....",
               "..##....",
               "..##....",
               "..##....",
               "..##....",
               ".####...",
               "........"}},
        {'-', {"........",
               "........",
               "........",
               "######..",
               "........",
               "........",
               "........",
               "........"}},
        {'L', {"##......",
               "##......",
               "##......",
               "##......",
               "##......",
               "##......",
               "######..",
               "........"}},
        {'/', {".....##.",
               "....##..",
               "...##...",
               "..##....",
               ".##.....",
               "##......",
               "#.......",
               "........"}},
        {'p', {"........",
               "........",
               "#####...",
               "##..##..",
               "#####...",
               "##......",
               "##......",
               "........"}},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(picture(c.code), c.rows) << shown(c.code);
}

// Column 7 and row 7 are the gap between neighbouring cells: only the low line
// reaches into column 7, so that a run of them joins up, and no glyph inks
// row 7, so that the two captions, 8 pixels apart, never touch.
TEST(FontTest, RightColumnAndBottomRowKeepCellsApart) {
    for (int code = 33; code <= 126; ++code) {
        bool column_7 = false;
        for (int r = 0; r < 8; ++r) column_7 = column_7 || pixel(code, r, 7);
        EXPECT_EQ(column_7, code == '_') << shown(code);
        EXPECT_FALSE(row_set(code, 7)) << shown(code);
    }
}

// Which of rows 0, 1, 2 and 6 are inked tells the height class of a letter
// or digit: capitals and digits fill rows 0..6, x-height letters start on row 2,
// ascenders reach row 0; the tails of descenders end on row 6 too.
TEST(FontTest, LettersAndDigitsShareHeights) {
    struct Group {
        const char* name;
        std::string codes;
        bool row_0, row_1, row_2, row_6;
    };
    const Group groups[] = {
        {"capitals", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", true, true, true, true},
        {"digits", "0123456789", true, true, true, true},
        {"ascenders", "bdfhklt", true, true, true, true},
        {"x-height and descenders", "acegmnopqrsuvwxyz", false, false, true, true},
        {"dotted", "ij", true, false, true, true},
    };
    for (const Group& g : groups)
        for (char code : g.codes) {
            EXPECT_EQ(row_set(code, 0), g.row_0) << g.name << " " << shown(code);
            EXPECT_EQ(row_set(code, 1), g.row_1) << g.name << " " << shown(code);
            EXPECT_EQ(row_set(code, 2), g.row_2) << g.name << " " << shown(code);
            EXPECT_EQ(row_set(code, 6), g.row_6) << g.name << " " << shown(code);
        }
}

TEST(FontTest, FontIsReadyBeforeStaticInitializersRun) {
    EXPECT_EQ(pc::rom_font(), pc::rom_font());
    EXPECT_EQ(std::memcmp(g_h_at_start_up.data(), glyph('H'), 8), 0);
    EXPECT_EQ(picture('H')[3], "######..");
}

} // namespace
