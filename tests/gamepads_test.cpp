#include "gamepads.h"

#include <gtest/gtest.h>

namespace {

using namespace cellduel::window;
using Bytes = std::vector<uint8_t>;

TEST(PadPlayersTest, FirstPadToPressPlaysOneTheNextTwo) {
    PadPlayers pads;
    EXPECT_EQ(pads.connected(10, "guid-a"), -1);
    EXPECT_EQ(pads.connected(11, "guid-b"), -1);
    EXPECT_EQ(pads.connected(12, "guid-c"), -1);
    EXPECT_EQ(pads.player_of(11), -1); // connected is not claimed
    EXPECT_EQ(pads.pressed(11), 0);
    EXPECT_EQ(pads.pressed(11), 0);
    EXPECT_EQ(pads.pressed(10), 1);
    EXPECT_EQ(pads.pressed(12), -1); // both players taken
    EXPECT_EQ(pads.pressed(99), -1); // no such pad
}

TEST(PadPlayersTest, APadThatComesBackKeepsItsPlayerByGuid) {
    PadPlayers pads;
    pads.connected(1, "guid-a");
    pads.connected(2, "guid-b");
    pads.pressed(1);
    pads.pressed(2);
    EXPECT_EQ(pads.disconnected(1), 0);
    EXPECT_EQ(pads.disconnected(1), -1);
    // A new pad of another kind does not take player 1 while another is free...
    pads.disconnected(2);
    pads.connected(3, "guid-c");
    EXPECT_EQ(pads.pressed(3), 0); // ...but takes a kept one when none is free
    pads.disconnected(3);
    EXPECT_EQ(pads.connected(4, "guid-b"), 1);  // plays on at once, no press needed
    EXPECT_EQ(pads.connected(5, "guid-a"), -1); // player 1 went to guid-c meanwhile
    EXPECT_EQ(pads.connected(6, "guid-c"), 0);
    EXPECT_EQ(pads.pressed(5), -1);
}

TEST(PadControlsTest, DpadAndStickMoveButtonsStepAndUse) {
    Settings s = default_settings();
    InputMapper mapper(s);
    PadControls pad(s.pad_step, s.pad_use);
    pad.button(PadButton::dpad_left, true);
    pad.axis(0, -30000); // the stick holds left too
    pad.update(mapper, 1);
    EXPECT_EQ(mapper.take(false), Bytes{30});
    pad.button(PadButton::dpad_left, false);
    pad.update(mapper, 1);
    EXPECT_EQ(mapper.take(false), Bytes{}); // the stick still holds it
    pad.axis(0, -12000);                    // inside the press point, outside the let-go
    pad.update(mapper, 1);
    EXPECT_EQ(mapper.take(false), Bytes{});
    pad.axis(0, -11000);
    pad.axis(1, 16384); // down
    pad.update(mapper, 1);
    EXPECT_EQ(mapper.take(false), (Bytes{30 | 0x80, 45}));
    pad.button(PadButton::a, true); // use
    pad.button(PadButton::b, true); // step
    pad.update(mapper, 1);
    EXPECT_EQ(mapper.take(false), (Bytes{31, 29}));
    pad.release(mapper, 1);
    const Bytes up = mapper.take(true);
    EXPECT_EQ(up, (Bytes{45 | 0x80, 29 | 0x80}));
    EXPECT_EQ(mapper.take(false), Bytes{31 | 0x80}); // the step's break after its frame
    pad.update(mapper, -1);                          // a pad without a player sends nothing
    EXPECT_EQ(mapper.take(false), Bytes{});
}

} // namespace
