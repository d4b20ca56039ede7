/*
 * Checks the four tools: trail, bomb, poison and extinguisher. The walker tests drive walk_trail
 * with chosen bits and compare the painted pixels and final heading; the others call use_tool and
 * look at the frame buffer and the remaining stock. The last two also run step_generation to see
 * how mines and poison act on neighbouring cells. The walker keeps its position and heading
 * between calls, so tests set them before a walk.
 */
#include "fixture.h"

#include "arena.h"
#include "players.h"
#include "random.h"
#include "tools.h"

#include <set>
#include <utility>

namespace cellduel {
namespace {

using Pixel = std::pair<int, int>;

class ToolsTest : public testing::MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The players share one cursor position, so tools used in the same frame write to the same
        // pixel.
        for (int i = 0; i < 3; ++i) {
            players[i] = Player{150, 100, static_cast<uint8_t>(i + 1), 0, {3, 6, 1, 99}};
        }
        walker.direction = 0;
    }
};

TEST_F(ToolsTest, TrailsPaintTheDocumentedWalks) {
    const int x = 150, y = 100;
    // All turns counter-clockwise: a small square, four times over, back to heading up.
    walker.direction = 0;
    walker.x = x, walker.y = y, walker.colour = 7;
    // Each of the sixteen bits, lowest first, turns the walker and then moves and paints one
    // pixel; 1 turns clockwise, 0 counter-clockwise. Headings 0 to 3 are up, right, down, left.
    // With no bit set the walk goes left, down, right, up, and repeats that loop.
    walk_trail(game, 0);
    std::set<Pixel> painted;
    for (int yy = y - 9; yy <= y + 9; ++yy)
        for (int xx = x - 9; xx <= x + 9; ++xx)
            if (at(xx, yy) == 7) painted.insert({xx, yy});
    EXPECT_EQ(painted, (std::set<Pixel>{{x - 1, y}, {x - 1, y + 1}, {x, y + 1}, {x, y}}));
    EXPECT_EQ(walker.direction, 0);

    // Bits 0, 2, ..., 14: a staircase of 16 pixels up to (x + 8, y - 8).
    clear_frame_buffer(game);
    walker.direction = 0;
    walker.x = x, walker.y = y;
    // Set and clear bits alternate, so the walker goes right, then up, eight times. The starting
    // pixel is not painted, which leaves exactly 16.
    walk_trail(game, 0x5555);
    EXPECT_EQ(count_value(7), 16);
    EXPECT_EQ(at(x + 1, y), 7);
    EXPECT_EQ(at(x + 1, y - 1), 7);
    EXPECT_EQ(at(x + 2, y - 1), 7);
    EXPECT_EQ(at(x + 8, y - 8), 7);
    EXPECT_EQ(walker.x, x + 8);
    EXPECT_EQ(walker.y, y - 8);
    EXPECT_EQ(walker.direction, 0);

    // 32767: fifteen clockwise turns and a last one counter-clockwise.
    clear_frame_buffer(game);
    walker.direction = 0;
    walker.x = x, walker.y = y;
    // Twelve steps go round the square three times; right, down and left then end at (150, 101).
    // The clear top bit turns the walker from left to down, to (150, 102), the fifth pixel.
    walk_trail(game, 32767);
    EXPECT_EQ(count_value(7), 5);
    for (Pixel p :
         {Pixel{x + 1, y}, Pixel{x + 1, y + 1}, Pixel{x, y + 1}, Pixel{x, y}, Pixel{x, y + 2}})
        EXPECT_EQ(at(p.first, p.second), 7) << p.first << "," << p.second;
    EXPECT_EQ(walker.direction, 2);
}

TEST_F(ToolsTest, TheHeadingCarriesFromTrailToTrail) {
    walker.direction = 0;
    walker.x = 150, walker.y = 100, walker.colour = 7;
    // One turn clockwise and fifteen back make -14 quarter turns, the same as a half turn.
    walk_trail(game, 1); // one clockwise turn among sixteen: ends heading down
    EXPECT_EQ(walker.direction, 2);
    clear_frame_buffer(game);
    walker.x = 150, walker.y = 100;
    walk_trail(game, 0); // from heading down, a counter-clockwise turn moves right
    EXPECT_EQ(at(151, 100), 7);
    EXPECT_EQ(at(149, 100), 0);
}

TEST_F(ToolsTest, DropTrailPaintsThePlayersNumberWithTheNextRandomBits) {
    srand(game.random, 99);
    const auto bits = static_cast<uint16_t>(rand(game.random));
    // Seeding again with the same value makes drop_trail draw the number just read into bits.
    srand(game.random, 99);
    walker.direction = 1;
    players[1].x = 160, players[1].y = 90;
    drop_trail(game, 1);
    EXPECT_EQ(walker.colour, 2);
    // With n set bits the net turn is n - (16 - n) = 2n - 16 quarter turns: a half turn for odd n,
    // from 1 to 3, and none for even n.
    EXPECT_EQ(walker.direction, __builtin_popcount(bits) % 2 ? 3 : 1);
    EXPECT_GE(count_value(2), 4);
    EXPECT_LE(count_value(2), 16);
    // Every step turns, so horizontal and vertical steps alternate, eight of each, and neither
    // coordinate can move further than 8.
    EXPECT_EQ(count_value(2, 152, 82, 168, 98), count_value(2)); // within 8 of the cursor
}

TEST_F(ToolsTest, WalkWrapsAtTheFrameEdgesInOrder) {
    walker.direction = 0;
    walker.x = 319, walker.y = 0, walker.colour = 9;
    // The row must stay 0: carrying on through memory from column 319 would land in row 1 instead.
    walk_trail(game, 0x0001); // first step turns right: x 320 wraps to 0
    EXPECT_EQ(at(0, 0), 9);
}

TEST_F(ToolsTest, ToolsWriteAtTheCursorAndSpendStock) {
    Player& p = players[0];
    p.tool = 1; // bomb
    // The stock of 6 runs out after six calls; the last four must not take it below 0.
    for (int frame = 0; frame < 10; ++frame) use_tool(game, 0, frame_buffer);
    EXPECT_EQ(at(150, 100), 5);
    EXPECT_EQ(p.stock[1], 0);
    at(150, 100) = 0;
    use_tool(game, 0, frame_buffer); // stock 0: nothing at all
    EXPECT_EQ(count_value(0), 64000);
    EXPECT_EQ(p.stock[1], 0);

    p.tool = 2; // poison: one use
    use_tool(game, 0, frame_buffer);
    use_tool(game, 0, frame_buffer);
    EXPECT_EQ(at(150, 100), 4);
    EXPECT_EQ(p.stock[2], 0);

    p.tool = 0; // trail
    use_tool(game, 0, frame_buffer);
    EXPECT_EQ(p.stock[0], 2);
    EXPECT_GE(count_value(1), 4);
}

TEST_F(ToolsTest, BombHeldTenFramesWritesSixTimes) {
    int writes = 0;
    Player& p = players[0];
    p.tool = 1;
    for (int frame = 0; frame < 10; ++frame) {
        // Clearing the pixel before each call makes a repeated write visible; otherwise the first
        // mine would be counted every time.
        at(150, 100) = 0;
        use_tool(game, 0, frame_buffer);
        writes += at(150, 100) == 5;
    }
    EXPECT_EQ(writes, 6);
    EXPECT_EQ(p.stock[1], 0);
}

TEST_F(ToolsTest, ExtinguisherClearsA81PixelDiscAlsoOutsideTheArena) {
    std::memset(frame_buffer, 200, pc::kScreenBytes);
    Player& p = players[0];
    p.x = 90, p.y = 30, p.tool = 3;
    use_tool(game, 0, frame_buffer);
    // 81 is the number of pixels with dx * dx + dy * dy <= 25, a disc of radius 5 around the
    // cursor.
    EXPECT_EQ(count_value(0), 81);
    EXPECT_EQ(at(85, 30), 0);
    EXPECT_EQ(at(90, 25), 0);
    EXPECT_EQ(at(86, 27), 0); // 16 + 9 = 25: on the disc's edge, outside the arena
    EXPECT_EQ(p.stock[3], 98);
}

TEST_F(ToolsTest, PlayerTwosWriteStandsOverPlayerOnesInTheSameFrame) {
    players[0].tool = 1;
    players[1].tool = 2;
    use_tool(game, 0, frame_buffer);
    use_tool(game, 1, frame_buffer);
    // The later call wins, so the order of the use_tool calls decides which tool remains.
    EXPECT_EQ(at(150, 100), 4);
}

TEST_F(ToolsTest, MineLeftOfALoneCellGoesOffRightOfItStays) {
    at(151, 100) = 1;
    players[0].tool = 1;
    use_tool(game, 0, frame_buffer); // mine at (150, 100), left of the cell
    // Cells change in place during the scan, so the outcome depends on which is reached first. The
    // mine comes before the cell here and still finds it alive; in the second half the cell is
    // gone by the time the mine is reached.
    step_generation(game, host);
    EXPECT_EQ(host.presents, 8);
    EXPECT_EQ(at(151, 100), 0);

    clear_frame_buffer(game);
    // The count still holds the 8 presents of the first explosion.
    host.presents = 0;
    at(149, 100) = 1; // the cell dies first, alone beside the mine
    use_tool(game, 0, frame_buffer);
    EXPECT_EQ(players[0].stock[1], 4);
    step_generation(game, host);
    EXPECT_EQ(host.presents, 0);
    EXPECT_EQ(at(150, 100), 5);
}

TEST_F(ToolsTest, PoisonInColumn230ConvertsItsArenaNeighboursEveryGeneration) {
    players[0].x = 230, players[0].tool = 2;
    use_tool(game, 0, frame_buffer);
    for (int generation = 0; generation < 3; ++generation) {
        // Fresh cells of players 1 and 2 are set each time, to show that the poison does not wear
        // out.
        at(229, 99) = 1;
        at(229, 100) = 2;
        step_generation(game, host);
        EXPECT_EQ(at(230, 100), 4); // outside the arena: never changed
        EXPECT_EQ(at(229, 99), 4);
        EXPECT_EQ(at(229, 100), 4);
        // Converted cells are poison themselves, so they are cleared before the next round;
        // otherwise they, and not column 230, could do the converting. The loop stops at column
        // 229 to leave the original poison in place.
        at(229, 99) = at(229, 100) = at(229, 101) = at(228, 100) = 0;
        for (int y = 95; y <= 105; ++y)
            for (int x = 225; x <= 229; ++x) at(x, y) = 0;
    }
}

} // namespace
} // namespace cellduel
