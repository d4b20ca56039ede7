// A fresh game with a cleared frame buffer for each test, and a host that
// counts presents so tests can see each frame a detonation shows.
#pragma once

#include "arena.h"
#include "frame_buffer.h"
#include "game.h"
#include "machine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace cellduel::testing {

class CountingHost : public Host {
  public:
    void hand_off(Game&, HandOff point) override { presents += point == HandOff::present_end; }
    uint32_t read_clock(const Game&) override { return ticks; }
    uint32_t ticks = 0;
    int presents = 0;
};

class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(create_frame_buffer(game)); }

    uint8_t& at(int x, int y) { return frame_buffer[y * 320 + x]; }
    int count_value(uint8_t value, int x0 = 0, int y0 = 0, int x1 = 319, int y1 = 199) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += at(x, y) == value;
        return n;
    }

    std::unique_ptr<Game> owned = std::make_unique<Game>();
    Game& game = *owned;
    CountingHost host;
    // The parts of the game that tests look at most, by their names in the rules.
    uint8_t* const frame_buffer = game.frame_buffer;
    uint8_t* const screen = game.pc.screen;
    uint16_t* const tally = game.tally;
    Player* const players = game.players;
    Walker& walker = game.walker;
    pc::Machine& machine = game.pc;
};

} // namespace cellduel::testing
