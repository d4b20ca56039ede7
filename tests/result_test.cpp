#include "result.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace cellduel::window;

constexpr uint32_t kColours[2] = {0x00FF00, 0xFF0000};

int count(const RgbPicture& p, uint32_t colour, int x0 = 0, int x1 = -1) {
    int n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = x0; x < (x1 < 0 ? p.width : x1); ++x) n += p.at(x, y) == colour;
    return n;
}

// Equal counts, 0 - 0 included, are a draw on the result screen (the game's
// own lines name player 1 then).
TEST(ResultTest, TheHeadlineNamesTheWinnerOrADraw) {
    struct Case {
        unsigned one, two;
        const char* headline;
    };
    const Case cases[] = {{0, 0, "A draw"},
                          {7, 7, "A draw"},
                          {5, 3, "Player 1 wins"},
                          {3, 5, "Player 2 wins"},
                          {0, 1, "Player 2 wins"}};
    for (const Case& c : cases) {
        const unsigned tally[2] = {c.one, c.two};
        EXPECT_EQ(result_headline(tally), c.headline) << c.one << " " << c.two;
    }
}

// Each player's line is drawn in its colour; a count that grows climbs to the
// right; a chart with no frames, or one far longer than it is wide, still draws.
TEST(ResultTest, TheChartShowsEachPlayersCellsOverTheGame) {
    CellChart chart;
    for (int f = 0; f < 700; ++f) chart.add(static_cast<uint16_t>(f / 2), 40);
    const RgbPicture p = render_chart(chart, 200, 100, kColours);
    ASSERT_EQ(p.width, 200);
    ASSERT_EQ(p.height, 100);
    auto top_row = [&](uint32_t colour, int x0, int x1) {
        for (int y = 0; y < p.height; ++y)
            for (int x = x0; x < x1; ++x)
                if (p.at(x, y) == colour) return y;
        return p.height;
    };
    EXPECT_LT(top_row(kColours[0], 170, 196), top_row(kColours[0], 40, 60));
    EXPECT_GT(count(p, kColours[1]), 100); // the steady line of player 2
    for (const CellChart& c : {CellChart{}, [] {
                                   CellChart one;
                                   one.add(65535, 0); // a single frame, the largest count
                                   return one;
                               }()}) {
        const RgbPicture q = render_chart(c, 10, 10, kColours); // drawn at its least size
        EXPECT_EQ(q.width, 64);
        EXPECT_EQ(q.height, 48);
    }
}

// The result screen shows the final arena through the DAC it is given, and
// the counts in the players' colours.
TEST(ResultTest, TheResultScreenShowsTheFinalArena) {
    ResultView view;
    view.arena.assign(140 * 140, 0);
    view.arena[70 * 140 + 70] = 1;
    view.dac[3] = 0, view.dac[4] = 63, view.dac[5] = 0; // colour 1: bright green
    view.tally[0] = 1;
    view.opponent = "a person";
    const RgbPicture p = render_result(view, kColours);
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 200);
    EXPECT_EQ(p.at(8 + 70, 28 + 70), 0x00FF00u);
    EXPECT_EQ(p.at(8 + 71, 28 + 70), 0x000000u);
    EXPECT_GT(count(p, kColours[1], 160, 320), 0); // "Player 2: 0 cells"
    uint8_t shown[768] = {};
    shown[5] = 63; // shown otherwise: colour 1 in blue
    EXPECT_EQ(render_result(view, kColours, shown).at(8 + 70, 28 + 70), 0x0000FFu);
}

TEST(ResultTest, APictureOfManyColoursIsWrittenAsAnIndexedPng) {
    cellduel::testing::TempDir dir;
    RgbPicture p(40, 30);
    for (int i = 0; i < 40 * 30; ++i)
        p.pixels[static_cast<size_t>(i)] = static_cast<uint32_t>(i * 997);
    std::string error;
    ASSERT_TRUE(write_rgb_png(dir.path() + "/a.png", p, error)) << error;
    std::ifstream in(dir.path() + "/a.png", std::ios::binary);
    char magic[8] = {};
    in.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    EXPECT_FALSE(write_rgb_png(dir.path() + "/no/such/dir/a.png", p, error));
    EXPECT_FALSE(error.empty());
}

} // namespace
