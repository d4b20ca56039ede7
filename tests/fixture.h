// A fresh machine and a cleared frame buffer for each test.
#pragma once

#include "arena.h"
#include "backend.h"
#include "frame_buffer.h"
#include "pc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace cellduel::testing {

// Counts presents, so tests can see each frame a detonation shows.
class CountingBackend : public pc::Backend {
  public:
    uint32_t tick_count() override { return ticks; }
    void present_end() override { ++presents; }
    uint32_t ticks = 0;
    int presents = 0;
};

class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::reset_machine();
        pc::install_backend(&backend);
        ASSERT_TRUE(create_frame_buffer());
        tally[1] = tally[2] = tally[3] = 0;
    }
    void TearDown() override { pc::install_backend(nullptr); }

    uint8_t& at(int x, int y) { return frame_buffer[y * 320 + x]; }
    int count_value(uint8_t value, int x0 = 0, int y0 = 0, int x1 = 319, int y1 = 199) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += at(x, y) == value;
        return n;
    }

    CountingBackend backend;
};

} // namespace cellduel::testing
