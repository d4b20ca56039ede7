/*
 * Checks glyph and label drawing in the frame buffer against the ROM font. Tests fill or clear the
 * buffer, draw at a known place and examine the pixels for colour, shape and extent. Only the set
 * bits of a glyph are written, so whatever lay underneath shows through, including older text.
 */
#include "fixture.h"

#include "text.h"

#include <set>

namespace cellduel {
namespace {

using TextTest = testing::MachineTest;

// The colour that each glyph row drawn at (40, 50) came out in (-1: no pixel set).
std::vector<int> row_colours(uint8_t* fb) {
    std::vector<int> colours;
    for (int r = 0; r < 8; ++r) {
        int colour = -1;
        for (int c = 0; c < 8; ++c)
            if (fb[(50 + r) * 320 + 40 + c] != 0xEE) colour = fb[(50 + r) * 320 + 40 + c];
        colours.push_back(colour);
    }
    return colours;
}

TEST_F(TextTest, RowsAreDrawnInARampThatWraps) {
    const uint8_t* font = pc::rom_font();
    struct Case {
        int16_t colour;
        int first;
    };
    for (Case c : {Case{100, 101}, Case{246, 247}, Case{250, 251}}) {
        // 0xEE is 238, outside the three ramps tested, so it marks untouched pixels even where a
        // ramp wraps to colour 0.
        std::memset(frame_buffer, 0xEE, pc::kScreenBytes);
        draw_glyph(game, 40, 50, 'H', c.colour);
        std::vector<int> colours = row_colours(frame_buffer);
        for (int r = 0; r < 8; ++r) {
            // An empty font row leaves no pixel to take a colour from.
            if (font['H' * 8 + r] == 0) continue;
            // Row r gets colour + 1 + r modulo 256: from 250 the rows run 251 to 255, then 0, 1,
            // 2.
            EXPECT_EQ(colours[r], (c.first + r) % 256) << "colour " << c.colour << " row " << r;
        }
    }
}

TEST_F(TextTest, OnlySetBitsAreDrawn) {
    std::memset(frame_buffer, 0xEE, pc::kScreenBytes);
    draw_text(game, 40, 50, 100, " ");
    draw_text(game, 40, 50, 100, "");
    EXPECT_EQ(count_value(0xEE), 64000);
    const uint8_t* glyph = pc::rom_font() + 'A' * 8;
    draw_glyph(game, 40, 50, 'A', 100);
    // Bit 0x80 of a font byte is the leftmost column.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(at(40 + c, 50 + r) != 0xEE, (glyph[r] & (0x80 >> c)) != 0) << r << "," << c;
}

TEST_F(TextTest, LongestLabelEndsAtColumn271) {
    // Seventeen characters of 8 pixels from column 136 fill columns 136..271; the last one starts
    // at 264.
    draw_text(game, 136, 8, 100, "Fire Extinguisher");
    int rightmost = -1, lowest = -1, topmost = 200;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (at(x, y)) {
                rightmost = std::max(rightmost, x);
                lowest = std::max(lowest, y);
                topmost = std::min(topmost, y);
            }
    EXPECT_LE(rightmost, 271);
    EXPECT_GE(rightmost, 136 + 16 * 8); // the last character is drawn
    EXPECT_GE(topmost, 8);
    EXPECT_LE(lowest, 15);
}

TEST_F(TextTest, DrawingOverTextRecoloursOnlyTheNewSetPixels) {
    draw_text(game, 136, 8, 246, "Fire Extinguisher");
    draw_text(game, 136, 8, 100, "Bomb");
    std::set<int> colours_right_of_bomb;
    for (int y = 8; y < 16; ++y)
        for (int x = 136 + 32; x < 272; ++x)
            if (at(x, y)) colours_right_of_bomb.insert(at(x, y));
    for (int colour : colours_right_of_bomb) {
        EXPECT_GE(colour, 247);
        EXPECT_LE(colour, 254);
    }
    // Without any remaining pixels the loop above would pass without checking anything.
    EXPECT_FALSE(colours_right_of_bomb.empty());
}

} // namespace
} // namespace cellduel
