/*
 * Draws the window's pictures into memory and judges them by their pixels, with no window open.
 * Where the place matters a test reads single pixels; where the shape may vary it counts pixels of
 * one colour. The counts work because each thing drawn has a colour that differs from the
 * background.
 */
#include "overlay.h"

#include "display.h"
#include "machine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace cellduel::window;

// Only exact matches count, so a blended shade of the colour adds nothing.
int count(const RgbPicture& p, uint32_t colour) {
    int n = 0;
    for (uint32_t v : p.pixels) n += v == colour;
    return n;
}

TEST(OverlayTest, ARingSurroundsTheCursorAndLeavesItFree) {
    RgbPicture p(320, 200, 0x123456);
    draw_cursor_ring(p, 100, 50, 0xFF0000);
    for (int d = -3; d <= 3; ++d) { // the cursor and what is near it stay visible
        EXPECT_EQ(p.at(100 + d, 50), 0x123456u) << d;
        EXPECT_EQ(p.at(100, 50 + d), 0x123456u) << d;
    }
    // The ring must cover at least distances 6 and 10 in all four directions.
    for (int d : {-6, 6, -10, 10}) {
        EXPECT_EQ(p.at(100 + d, 50), 0xFF0000u) << d;
        EXPECT_EQ(p.at(100, 50 + d), 0xFF0000u) << d;
    }
    // At the picture's corner it is clipped, not wrapped.
    RgbPicture corner(320, 200, 0);
    draw_cursor_ring(corner, 0, 0, 0xFF0000);
    EXPECT_EQ(corner.at(319, 199), 0u);
    // Clipping may cut the ring but must not drop it: the part inside the picture is still drawn.
    EXPECT_GT(count(corner, 0xFF0000), 10);
}

TEST(OverlayTest, TheResultScreenShowsTheConsoleTextAndOurLine) {
    // The cells are a plain grid without terminators, so the texts are copied by exact length. The
    // second row begins kTextColumns further on.
    char cells[kTextColumns * kTextRows];
    std::memset(cells, ' ', sizeof cells);
    std::memcpy(cells, "Winner : 2", 10);
    std::memcpy(cells + kTextColumns, "-with 17 cells!", 15);
    const RgbPicture p = render_text_screen(cells, 3, "Space plays again");
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 400);
    // Each row holds exactly its text's glyphs, every glyph row doubled.
    auto ink_in = [&](int row, uint32_t colour) {
        int n = 0;
        for (int y = 16 * row; y < 16 * row + 16; ++y)
            for (int x = 0; x < 640; ++x) n += p.at(x, y) == colour;
        return n;
    };
    // Works out the expected pixels from the font itself: 8 bytes a character, one bit a pixel,
    // times 2 for the doubled rows. A byte 0x18 has two bits set and counts 4.
    auto glyph_ink = [](std::string_view text) {
        int n = 0;
        for (char c : text)
            for (int r = 0; r < 8; ++r) n += 2 * __builtin_popcount(pc::rom_font()[8 * c + r]);
        return n;
    };
    EXPECT_EQ(ink_in(0, 0xAAAAAA), glyph_ink("Winner : 2"));
    EXPECT_EQ(ink_in(1, 0xAAAAAA), glyph_ink("-with 17 cells!"));
    EXPECT_EQ(ink_in(2, 0xAAAAAA), 0);
    EXPECT_EQ(ink_in(3, 0xFFE450), glyph_ink("Space plays again"));
}

TEST(OverlayTest, TheKeyTestLightsWhatIsHeld) {
    const Settings s = default_settings();
    const uint32_t colours[2] = {player_colour(0, false), player_colour(1, false)};
    bool held[kPlayerCount][kActionCount] = {};
    // The picture with no key held is the baseline, since the players' colours may already appear
    // in it.
    const RgbPicture none = render_key_test(s, held, colours);
    held[0][2] = true;
    held[1][5] = true;
    const RgbPicture two = render_key_test(s, held, colours);
    // More than 1000 extra pixels calls for a lit area, not just a recoloured letter.
    EXPECT_GT(count(two, colours[0]), count(none, colours[0]) + 1000);
    EXPECT_GT(count(two, colours[1]), count(none, colours[1]) + 1000);
}

TEST(OverlayTest, TalliesAndPausedStayOutsideTheArenaOrOverIt) {
    RgbPicture p(320, 200, 0x010101);
    const unsigned tallies[2] = {1234, 56};
    const uint32_t colours[2] = {0x00FF00, 0xFF0000};
    draw_tallies(p, tallies, colours);
    // The arena (columns 90..229, rows 30..169) stays as it was.
    for (int y = 30; y <= 169; ++y)
        for (int x = 90; x <= 229; ++x) ASSERT_EQ(p.at(x, y), 0x010101u) << x << "," << y;
    EXPECT_GT(count(p, 0x00FF00), 20);
    EXPECT_GT(count(p, 0xFF0000), 10);
    draw_paused(p);
    // This point lies at the middle of the arena.
    EXPECT_NE(p.at(160, 100), 0x010101u);
}

} // namespace
