// The player layer, as every front end drives it: its own keys never reach
// the game, pause and the key test hold the game's keys back, and a pad or a
// touch control plays through the same input settings as a key.
#include "player_layer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace cellduel::window;
using Bytes = std::vector<uint8_t>;

PhysicalKey key(const char* name) {
    return *key_from_name(name);
}

// Presses and lets go of `k` with the game in play, and takes the bytes of
// the hand-off that follows.
Bytes tap(PlayerLayer& p, PhysicalKey k, bool at_title = false, bool playing = true) {
    p.key(k, true, false, at_title, playing);
    p.key(k, false, false, at_title, playing);
    return p.take(true, GameView{});
}

TEST(PlayerLayerTest, ItsOwnKeysSwitchWhatIsShownAndNeverReachTheGame) {
    PlayerLayer p(default_settings());
    const bool before[4] = {p.rings(), p.tallies(), p.calm(), p.colour_blind()};
    struct Case {
        PhysicalKey key;
        int index;
    };
    for (const Case& c :
         {Case{kRingsKey, 0}, Case{kTalliesKey, 1}, Case{kCalmKey, 2}, Case{kColourBlindKey, 3}}) {
        EXPECT_EQ(tap(p, c.key), Bytes{}) << c.index;
        const bool now[4] = {p.rings(), p.tallies(), p.calm(), p.colour_blind()};
        EXPECT_NE(now[c.index], before[c.index]) << c.index;
    }
    // A press switches back; the system's repeat of the held key switches nothing more.
    p.key(kCalmKey, true, false, false, true);
    p.key(kCalmKey, true, true, false, true);
    EXPECT_EQ(p.calm(), before[2]);
}

TEST(PlayerLayerTest, PauseAndTheKeyTestHoldTheGamesKeysBack) {
    PlayerLayer p(default_settings());
    // P and Pause pause only during play; unbound P sends nothing.
    EXPECT_EQ(tap(p, kPKey, false, false), Bytes{});
    EXPECT_FALSE(p.paused());
    EXPECT_EQ(tap(p, kPauseKey), Bytes{});
    EXPECT_TRUE(p.paused());
    EXPECT_EQ(tap(p, kPKey), Bytes{});
    EXPECT_FALSE(p.paused());
    // The key test opens at the title only, and lets nothing through; Esc closes it.
    EXPECT_EQ(tap(p, kKeyTestKey, false, true), Bytes{});
    EXPECT_FALSE(p.key_test());
    EXPECT_EQ(tap(p, kKeyTestKey, true, false), Bytes{});
    EXPECT_TRUE(p.key_test());
    EXPECT_EQ(tap(p, key("A"), true, false), Bytes{});
    EXPECT_EQ(tap(p, kEscapeKey, true, false), Bytes{});
    EXPECT_FALSE(p.key_test());
    EXPECT_EQ(tap(p, key("A"), true, false), (Bytes{30, 30 | 0x80}));
}

TEST(PlayerLayerTest, PadsAndTouchControlsPlayThroughTheInputSettings) {
    Settings s = default_settings();
    PlayerLayer p(s);
    // The first pad to press claims player 1, the next player 2; B steps, once a press.
    p.pad_added(7, "pad-a");
    p.pad_added(8, "pad-b");
    p.pad_button(7, PadButton::a, true, true);
    p.pad_button(7, PadButton::a, false, true);
    (void)p.take(true, GameView{});
    (void)p.take(true, GameView{});
    p.pad_button(8, PadButton::b, true, true);
    EXPECT_EQ(p.take(true, GameView{}), Bytes{31}); // player 2's step key, S
    p.pad_button(8, PadButton::b, false, true);
    EXPECT_EQ(p.take(true, GameView{}), Bytes{31 | 0x80}); // one frame, however long held
    // Start pauses during play.
    p.pad_button(8, PadButton::start, true, true);
    EXPECT_TRUE(p.paused());
    p.set_paused(false);
    // A touch control's step is a step per press too.
    p.action(0, Action::step, true);
    EXPECT_EQ(p.take(true, GameView{}), Bytes{76});
    EXPECT_EQ(p.take(true, GameView{}), Bytes{76 | 0x80});
    p.action(0, Action::step, false);
    EXPECT_EQ(p.take(true, GameView{}), Bytes{});
}

TEST(PlayerLayerTest, ThePictureIsComposedInTheColoursShown) {
    PlayerLayer p(default_settings());
    uint8_t screen[320 * 200] = {};
    screen[0] = 1;
    uint8_t dac[768] = {};
    dac[3] = 63; // colour 1: red at full
    std::vector<uint32_t> out(320 * 200);
    p.compose(screen, dac, 0xFF, GameView{}, out.data());
    EXPECT_EQ(out[0], 0xFFFF0000u);
    EXPECT_EQ(out[1], 0xFF000000u);
    p.compose(screen, dac, 0x00, GameView{}, out.data()); // the pixel mask
    EXPECT_EQ(out[0], 0xFF000000u);
}

} // namespace
