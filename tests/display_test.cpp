#include "display.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace cellduel::window;

void set(uint8_t* dac, int c, int r, int g, int b) {
    dac[3 * c] = static_cast<uint8_t>(r);
    dac[3 * c + 1] = static_cast<uint8_t>(g);
    dac[3 * c + 2] = static_cast<uint8_t>(b);
}

struct GameDac {
    uint8_t dac[768];
    GameDac() {
        for (int i = 0; i < 768; ++i) dac[i] = static_cast<uint8_t>(i * 7 % 64);
        set(dac, 1, 0, 58, 5);
        set(dac, 2, 60, 0, 5);
        set(dac, 3, 5, 0, 31);
        set(dac, 4, 43, 32, 0);
        for (int i = 0; i < 8; ++i) set(dac, 100 + i, 0, 13 + 7 * i, 0);
        for (int i = 0; i < 8; ++i) set(dac, 108 + i, 25 + 5 * i, 0, 0);
    }
};

TEST(DisplayTest, CalmColoursHoldThePulsingComponentsSteady) {
    GameDac g;
    uint8_t shown[768];
    display_dac(g.dac, {}, shown);
    EXPECT_EQ(std::memcmp(shown, g.dac, 768), 0); // nothing asked, nothing changed
    display_dac(g.dac, {.calm = true}, shown);
    uint8_t expected[768];
    std::memcpy(expected, g.dac, 768);
    set(expected, 1, 0, kCalmLevel, 5);
    set(expected, 2, kCalmLevel, 0, 5);
    set(expected, 3, 5, 0, kCalmLevel);
    EXPECT_EQ(std::memcmp(shown, expected, 768), 0);
    // A component outside the pulsing range is not the game's pulse: left alone.
    set(g.dac, 1, 0, 20, 5);
    display_dac(g.dac, {.calm = true}, shown);
    EXPECT_EQ(shown[3 * 1 + 1], 20);
}

// The players, their ramps, and the pictures' greens and reds (the title's
// lettering, the side panels' colonies, the controls' player names).
TEST(DisplayTest, ColourBlindSetRecoloursPlayersTheirRampsAndThePicturesGreensAndRedsOnly) {
    GameDac g;
    uint8_t shown[768];
    display_dac(g.dac, {.colour_blind = true}, shown);
    for (int c = 0; c < 256; ++c) {
        const bool changed = std::memcmp(shown + 3 * c, g.dac + 3 * c, 3) != 0;
        const bool ours = (c >= 1 && c <= 4) || (c >= 100 && c <= 115) || (c >= 64 && c <= 95) ||
                          (c >= 117 && c <= 134);
        EXPECT_EQ(changed, ours) << c;
    }
    // Player 1 blue rather than green, player 2 orange (more red than blue).
    EXPECT_GT(shown[3 * 1 + 2], shown[3 * 1 + 1] / 2);
    EXPECT_GT(shown[3 * 2], shown[3 * 2 + 2]);
    // A panel's faint green colony turns sky blue, a red one orange.
    EXPECT_GT(shown[3 * 120 + 2], shown[3 * 120]);
    EXPECT_GT(shown[3 * 128], shown[3 * 128 + 2]);
    // Brightness follows the game: the ramps still rise, the pulse still shows.
    for (int c = 100; c < 107; ++c) EXPECT_LT(shown[3 * c + 2], shown[3 * (c + 1) + 2]) << c;
    uint8_t calm[768];
    display_dac(g.dac, {.calm = true, .colour_blind = true}, calm);
    EXPECT_NE(std::memcmp(calm + 3, shown + 3, 9), 0);
}

TEST(DisplayTest, PlacementScalesByWholeNumbersAndNeverBelowOne) {
    struct Case {
        int out_w, out_h;
        bool aspect;
        Placement p;
    };
    const Case cases[] = {
        {960, 600, false, {0, 0, 960, 600, 3, 3}},
        {1000, 700, false, {20, 50, 960, 600, 3, 3}},
        {1920, 1080, false, {160, 40, 1600, 1000, 5, 5}},
        {1600, 1200, true, {0, 0, 1600, 1200, 5, 6}},
        {1280, 1024, true, {0, 12, 1280, 1000, 4, 5}},
        {1000, 800, true, {20, 0, 960, 800, 3, 4}},
        {1000, 799, true, {180, 199, 640, 400, 2, 2}}, // too small for 3 x 4: square
        {320, 200, true, {0, 0, 320, 200, 1, 1}},
        {100, 50, false, {-110, -75, 320, 200, 1, 1}}, // the middle of the picture
    };
    for (const Case& c : cases) {
        const Placement p = place_picture(c.out_w, c.out_h, c.aspect);
        EXPECT_EQ((std::array<int, 6>{p.x, p.y, p.w, p.h, p.sx, p.sy}),
                  (std::array<int, 6>{c.p.x, c.p.y, c.p.w, c.p.h, c.p.sx, c.p.sy}))
            << c.out_w << "x" << c.out_h << (c.aspect ? " aspect" : "");
    }
    EXPECT_EQ(aspect_rows(5), 6);
    EXPECT_EQ(aspect_rows(10), 12);
}

} // namespace
