/*
 * Checks what draw_status does to the players and to the two pixel buffers. The fixture gives both
 * players a cursor, a tool and full stocks; each test changes some of these, calls draw_status and
 * reads back the players or the pixels. Labels belong in the frame buffer, while stock bars and
 * cursor markers belong on the screen alone.
 */
#include "fixture.h"

#include "players.h"
#include "status.h"

namespace cellduel {
namespace {

class StatusTest : public testing::MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The stocks 3, 6, 1 and 99 are the full ones: each gives a bar of 20 pixels in
        // BarLengthsByStock.
        players[0] = Player{150, 100, 1, 0, {3, 6, 1, 99}};
        players[1] = Player{160, 110, 2, 0, {3, 6, 1, 99}};
    }
    // Counts the unbroken run of the slot's colour from column 280: row 12 and colour 106 for slot
    // 0, row 20 and colour 114 for slot 1. The limit of 40 lies beyond a full bar, so one that is
    // too long is noticed.
    int bar_length(int slot) {
        int n = 0;
        while (n < 40 && screen[(12 + 8 * slot) * 320 + 280 + n] == 106 + 8 * slot) ++n;
        return n;
    }
};

// The range is 90..230 for x and 30..170 for y, ends included, and the clamped value is written
// back to the player.
TEST_F(StatusTest, CursorsAreClampedHighThenLow) {
    struct Case {
        int16_t in, out;
    };
    for (Case c : {Case{231, 230}, Case{232, 230}, Case{230, 230}, Case{90, 90}, Case{89, 90},
                   Case{88, 90}, Case{-300, 90}, Case{1000, 230}}) {
        players[0].x = c.in;
        draw_status(game, screen);
        EXPECT_EQ(players[0].x, c.out) << c.in;
    }
    for (Case c : {Case{171, 170}, Case{172, 170}, Case{29, 30}, Case{28, 30}, Case{100, 100}}) {
        players[1].y = c.in;
        draw_status(game, screen);
        EXPECT_EQ(players[1].y, c.out) << c.in;
    }
}

TEST_F(StatusTest, BarLengthsByStock) {
    struct Case {
        int16_t tool, stock, length;
    };
    // Each length equals stock * 20 / full stock, rounded down: 5 of 6 gives 100 / 6 = 16, and 4
    // of 99 gives 80 / 99 = 0, no bar although some stock is left.
    const Case cases[] = {{0, 3, 20},  {0, 2, 13}, {0, 1, 6},  {0, 0, 0},   {1, 6, 20},
                          {1, 5, 16},  {1, 4, 13}, {1, 3, 10}, {1, 2, 6},   {1, 1, 3},
                          {1, 0, 0},   {2, 1, 20}, {2, 0, 0},  {3, 99, 20}, {3, 95, 19},
                          {3, 50, 10}, {3, 10, 2}, {3, 5, 1},  {3, 4, 0}};
    for (const Case& c : cases) {
        // Keeps a longer bar from an earlier case out of the count.
        std::memset(screen, 0, pc::kScreenBytes);
        players[1].tool = c.tool;
        players[1].stock[c.tool] = c.stock;
        draw_status(game, screen);
        EXPECT_EQ(bar_length(1), c.length) << "tool " << c.tool << " stock " << c.stock;
    }
}

TEST_F(StatusTest, FourStepsOfTheSelectKeyComeBackToTheSameTool) {
    players[0].tool = 1;
    for (int frame = 0; frame < 4; ++frame) {
        // The tool is raised without a limit, as 2, 3, 4, 1; draw_status has to turn the 4 into 0.
        ++players[0].tool;
        draw_status(game, screen);
        EXPECT_GE(players[0].tool, 0);
        EXPECT_LE(players[0].tool, 3);
    }
    EXPECT_EQ(players[0].tool, 1);
}

TEST_F(StatusTest, BarsAndMarkersGoOnTheScreenOnly) {
    std::memset(frame_buffer, 0, kFrameBufferBytes);
    draw_status(game, screen);
    EXPECT_EQ(screen[100 * 320 + 150], 106); // player 1's marker
    EXPECT_EQ(screen[110 * 320 + 160], 114);
    EXPECT_EQ(bar_length(0), 20);
    // A marker in the frame buffer would stand among the cells that step_generation works on.
    EXPECT_EQ(at(150, 100), 0);
    EXPECT_EQ(at(160, 110), 0);
    for (int x = 280; x < 300; ++x) EXPECT_EQ(at(x, 12), 0);
    for (int y = 0; y < 200;
         ++y) // the labels go into the frame buffer, in rows 8..23 from column 136
        for (int x = 0; x < 320; ++x)
            if (at(x, y)) {
                ASSERT_TRUE(y >= 8 && y <= 23 && x >= 136 && x <= 271) << x << "," << y;
            }
}

TEST_F(StatusTest, ShortLabelLeavesNoColouredRemainsOfALongOne) {
    players[0].tool = 3;
    draw_status(game, screen);
    players[0].tool = 1;
    draw_status(game, screen);
    for (int y = 8; y < 16; ++y)
        for (int x = 136 + 32; x < 272; ++x)
            if (at(x, y)) {
                // Bomb covers columns 136..167 only, and drawing text does not erase. What remains
                // of the long label to the right must therefore be in 247..254, the ramp for
                // colour 246.
                ASSERT_TRUE(at(x, y) >= 247 && at(x, y) <= 254) << x << "," << y;
            }
    bool bomb_in_green = false;
    for (int y = 8; y < 16; ++y)
        for (int x = 136; x < 168; ++x) bomb_in_green |= at(x, y) >= 101 && at(x, y) <= 108;
    EXPECT_TRUE(bomb_in_green);
}

} // namespace
} // namespace cellduel
