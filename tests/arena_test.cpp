#include "fixture.h"

#include "arena.h"

#include <array>

namespace cellduel {
namespace {

using ArenaTest = testing::MachineTest;

// The arena's first cell, (90, 30), is visited before any other, and five of
// its neighbours lie in the ring that the rules never change: so one
// generation shows exactly one visit of it with the neighbours as drawn.
constexpr int kX = 90, kY = 30;
// Neighbour positions: NW, N, NE, W, E, SW, S, SE.
constexpr std::array<std::array<int, 2>, 8> kAround{
    {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};

struct Visit {
    const char* what;
    uint8_t cell;
    std::array<uint8_t, 8> neighbours; // in kAround's order
    uint8_t becomes;
};

TEST_F(ArenaTest, SingleVisitsFollowTheRulesInOrder) {
    const Visit visits[] = {
        {"born to the majority", 0, {1, 1, 2, 0, 0, 0, 0, 0}, 1},
        {"no count above player 1's", 0, {1, 2, 4, 0, 0, 0, 0, 0}, 1},
        {"player 3 has most", 0, {2, 3, 3, 0, 0, 0, 0, 0}, 3},
        {"player 2 has most", 0, {2, 2, 3, 0, 0, 0, 0, 0}, 2},
        {"tie between 2 and 3 goes to 2", 0, {2, 0, 3, 200, 0, 0, 0, 0}, 2},
        {"three poison neighbours: player 1", 0, {4, 4, 4, 0, 0, 0, 0, 0}, 1},
        {"two neighbours keep an empty cell", 0, {4, 4, 0, 0, 0, 0, 0, 0}, 0},
        {"three background pixels in column 89", 0, {200, 0, 0, 200, 0, 200, 0, 0}, 1},
        {"poison converts whatever the count", 2, {4, 0, 0, 0, 0, 0, 0, 0}, 4},
        {"poison among four", 2, {4, 1, 1, 1, 0, 0, 0, 0}, 4},
        {"re-assigned to the majority", 2, {1, 1, 3, 0, 0, 0, 0, 0}, 1},
        {"poison with three stays", 4, {1, 2, 200, 0, 0, 0, 0, 0}, 4},
        {"poison with four dies", 4, {1, 2, 200, 1, 0, 0, 0, 0}, 0},
        {"one neighbour kills", 1, {0, 0, 0, 2, 0, 0, 0, 0}, 0},
        {"four neighbours kill", 1, {1, 1, 1, 1, 0, 0, 0, 0}, 0},
        {"two neighbours keep a cell", 3, {1, 0, 0, 0, 0, 0, 0, 2}, 3},
        {"lone mine stays", 5, {0, 0, 0, 0, 0, 0, 0, 0}, 5},
        {"background with three is re-assigned", 200, {0, 2, 0, 2, 0, 1, 0, 0}, 2},
    };
    for (const Visit& v : visits) {
        clear_frame_buffer(game);
        at(kX, kY) = v.cell;
        for (int i = 0; i < 8; ++i) at(kX + kAround[i][0], kY + kAround[i][1]) = v.neighbours[i];
        step_generation(game, host);
        EXPECT_EQ(at(kX, kY), v.becomes) << v.what;
    }
}

TEST_F(ArenaTest, AMineGoesOffWhenAnyNeighbourIsOccupied) {
    for (uint8_t value : {1, 2, 3, 4, 5, 6, 200, 255}) {
        clear_frame_buffer(game);
        host.presents = 0;
        at(160, 100) = 5;
        at(161, 101) = value;
        step_generation(game, host);
        EXPECT_EQ(host.presents, 8) << "neighbour " << int(value);
        EXPECT_EQ(count_value(0), 64000) << "neighbour " << int(value);
    }
}

TEST_F(ArenaTest, LoneCellsAndPairs) {
    at(150, 100) = 1;
    step_generation(game, host);
    EXPECT_EQ(at(150, 100), 1);
    EXPECT_EQ(tally[1] + tally[2] + tally[3], 0);

    clear_frame_buffer(game); // side by side: the left one dies first, then the right one is alone
    at(150, 100) = 1;
    at(151, 100) = 2;
    step_generation(game, host);
    EXPECT_EQ(at(150, 100), 0);
    EXPECT_EQ(at(151, 100), 2);

    clear_frame_buffer(game); // one above the other: the upper one dies
    at(150, 100) = 1;
    at(150, 101) = 1;
    step_generation(game, host);
    EXPECT_EQ(at(150, 100), 0);
    EXPECT_EQ(at(150, 101), 1);
}

TEST_F(ArenaTest, RowOfThreeGrowsAsTheInPlaceScanDictates) {
    const int x = 150, y = 100;
    at(x - 1, y) = at(x, y) = at(x + 1, y) = 1;
    step_generation(game, host);
    for (int yy = y - 2; yy <= y + 2; ++yy)
        for (int xx = x - 2; xx <= x + 2; ++xx) {
            bool expected = (yy == y - 1 && (xx == x || xx == x + 1)) ||
                            (yy == y && (xx == x - 1 || xx == x + 1));
            EXPECT_EQ(at(xx, yy), expected ? 1 : 0) << xx << "," << yy;
        }
    EXPECT_EQ(tally[1], 2);
    EXPECT_EQ(tally[2], 0);
    EXPECT_EQ(tally[3], 0);
}

TEST_F(ArenaTest, PoisonBesideALoneCell) {
    at(150, 100) = 4; // cell to its right: the poison is visited first and dies
    at(151, 100) = 1;
    step_generation(game, host);
    EXPECT_EQ(at(150, 100), 0);
    EXPECT_EQ(at(151, 100), 1);

    clear_frame_buffer(game); // cell to its left: it turns first, and the pair is stable
    at(149, 100) = 1;
    at(150, 100) = 4;
    for (int i = 0; i < 3; ++i) {
        step_generation(game, host);
        EXPECT_EQ(at(149, 100), 4);
        EXPECT_EQ(at(150, 100), 4);
    }
}

TEST_F(ArenaTest, MineBesideALoneCell) {
    std::memset(frame_buffer, 0, kFrameBufferBytes);
    at(150, 100) = 5; // cell to its right: the mine goes off
    at(151, 100) = 2;
    step_generation(game, host);
    EXPECT_EQ(host.presents, 8);
    EXPECT_EQ(count_value(0, 90, 30, 229, 169), 140 * 140);
    EXPECT_EQ(tally[1] + tally[2] + tally[3], 0);

    clear_frame_buffer(game); // cell to its left dies first; the mine stays
    host.presents = 0;
    at(149, 100) = 1;
    at(150, 100) = 5;
    step_generation(game, host);
    EXPECT_EQ(host.presents, 0);
    EXPECT_EQ(at(149, 100), 0);
    EXPECT_EQ(at(150, 100), 5);
}

// Background 200 everywhere but the arena and the ring around it, which are empty.
void fill_background(uint8_t* field) {
    std::memset(field, 200, pc::kScreenBytes);
    for (int y = 29; y <= 170; ++y) std::memset(field + y * 320 + 89, 0, 142);
}

bool in_disc(int x, int y, int cx, int cy) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= 256;
}

TEST_F(ArenaTest, DetonationShowsGrowingRingsThenClearsTheDisc) {
    fill_background(frame_buffer);
    at(100, 30) = 5; // in row 30: the clear reaches up into the background
    at(101, 30) = 1;
    struct Recorder : Host {
        std::vector<std::vector<uint8_t>> frames;
        uint32_t read_clock(const Game&) override { return 0; }
        void hand_off(Game& g, HandOff point) override {
            if (point == HandOff::present_end)
                frames.emplace_back(g.pc.screen, g.pc.screen + pc::kScreenBytes);
        }
    } recorder;
    step_generation(game, recorder);
    ASSERT_EQ(recorder.frames.size(), 8u);
    for (int i = 0; i < 8; ++i) // frame i shows the disc of radius 8 + i in colour 108 + i
        EXPECT_EQ(recorder.frames[i][30 * 320 + 100 + 8 + i], 108 + i) << "frame " << i;
    int cleared = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            bool ring_or_arena = x >= 89 && x <= 230 && y >= 29 && y <= 170;
            if (in_disc(x, y, 100, 30)) {
                cleared += at(x, y) == 0;
            } else if (!ring_or_arena) {
                ASSERT_EQ(at(x, y), 200) << x << "," << y;
            }
        }
    EXPECT_EQ(cleared, 797);
    EXPECT_EQ(at(100, 14), 0); // up to row 14, and no further
    EXPECT_EQ(at(100, 13), 200);
}

TEST_F(ArenaTest, MineInColumn90ClearsBackgroundToColumn74) {
    fill_background(frame_buffer);
    at(90, 100) = 5;
    at(91, 100) = 3;
    step_generation(game, host);
    EXPECT_EQ(at(74, 100), 0);
    EXPECT_EQ(at(73, 100), 200);
    int cleared = 0, expected = 0;
    for (int y = 84; y <= 116; ++y)
        for (int x = 74; x <= 88; ++x) {
            expected += in_disc(x, y, 90, 100);
            cleared += at(x, y) == 0;
        }
    EXPECT_EQ(cleared, expected);
}

TEST_F(ArenaTest, GenerationWithoutAssignmentsLeavesTalliesAtZero) {
    tally[1] = tally[2] = tally[3] = 77;
    at(120, 60) = 2;
    at(200, 150) = 4;
    step_generation(game, host);
    EXPECT_EQ(tally[1] + tally[2] + tally[3], 0);
}

} // namespace
} // namespace cellduel
