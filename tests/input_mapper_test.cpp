#include "input_mapper.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace cellduel::window;
using Bytes = std::vector<uint8_t>;

PhysicalKey key(const char* name) {
    return *key_from_name(name);
}

Settings with(const char* ini) {
    std::vector<std::string> warnings;
    Settings s = parse_settings(ini, "test.ini", warnings);
    EXPECT_TRUE(warnings.empty());
    return s;
}

// What the game's key table makes of the bytes, and how many frames saw a key held.
struct Game {
    uint8_t key_down[128] = {};
    void deliver(const Bytes& bytes) {
        for (uint8_t b : bytes) key_down[b & 0x7F] = b < 0x80;
    }
};

// Every key sends what a PC keyboard sends at its place, as the window did
// before there were settings: its make and break codes, 0xE0 first for an
// extended key; only "/" sends keypad 5's code, as player 1's second step key.
TEST(InputMapperTest, DefaultSettingsSendTheKeyboardsOwnBytes) {
    Settings s = default_settings();
    s.step_per_press = false;
    s.use_per_press = false;
    InputMapper m(s);
    struct Case {
        const char* key;
        Bytes down, up;
    };
    const Case cases[] = {
        {"Escape", {0x01}, {0x81}},
        {"Space", {0x39}, {0xB9}},
        {"Left", {0xE0, 0x4B}, {0xE0, 0xCB}},
        {"Keypad4", {0x4B}, {0xCB}},
        {"Keypad5", {0x4C}, {0xCC}},
        {"Slash", {0x4C}, {0xCC}},
        {"Return", {0x1C}, {0x9C}},
        {"KeypadEnter", {0xE0, 0x1C}, {0xE0, 0x9C}},
        {"RightCtrl", {0xE0, 0x1D}, {0xE0, 0x9D}},
        {"W", {0x11}, {0x91}},
        {"Q", {0x10}, {0x90}},
        {"Home", {0xE0, 0x47}, {0xE0, 0xC7}},
    };
    for (const Case& c : cases) {
        m.key(key(c.key), true, false);
        EXPECT_EQ(m.take(false), c.down) << c.key;
        m.key(key(c.key), false, false);
        EXPECT_EQ(m.take(false), c.up) << c.key;
    }
    // Auto-repeat sends the make code again.
    m.key(key("A"), true, false);
    m.key(key("A"), true, true);
    EXPECT_EQ(m.take(false), (Bytes{0x1E, 0x1E}));
}

// One step per press: the game's frame reads see the step key down in exactly
// one frame for each press, however long it is held; held, it steps in every frame.
TEST(InputMapperTest, AStepKeyStepsOncePerPress) {
    struct Case {
        bool per_press;
        int presses;        // quick presses within the first frame
        int frames_held;    // how long the last one is held
        int frames_stepped; // frames whose key read sees the step key down
    };
    const Case cases[] = {
        {true, 1, 4, 1}, {true, 1, 1, 1}, {true, 2, 1, 2}, {true, 9, 1, 4}, {false, 1, 4, 4},
    };
    for (const Case& c : cases) {
        Settings s = default_settings();
        s.step_per_press = c.per_press;
        InputMapper m(s);
        Game game;
        int stepped = 0;
        for (int i = 0; i < c.presses; ++i) {
            m.key(key("S"), true, false);
            if (i + 1 < c.presses) m.key(key("S"), false, false);
        }
        for (int frame = 0; frame < 12; ++frame) {
            if (frame == c.frames_held) m.key(key("S"), false, false);
            if (frame > 0 && frame < c.frames_held) m.key(key("S"), true, true); // auto-repeat
            game.deliver(m.take(true));                                          // the frame starts
            stepped += game.key_down[31]; // and reads its keys
            game.deliver(m.take(false));  // two presents in the frame
            game.deliver(m.take(false));
        }
        EXPECT_EQ(stepped, c.frames_stepped)
            << c.per_press << " " << c.presses << " " << c.frames_held;
        EXPECT_EQ(game.key_down[31], 0);
    }
}

// One use per press for the tools with a small stock; the extinguisher (tool
// 3) sprays while held. The game's frame: the keys are read for the moves and
// the step right after the frame's hand-off, the use key after two presents;
// the runner tells the mapper the tool before each hand-off.
TEST(InputMapperTest, AUseKeyUsesOncePerPressAndTheExtinguisherSprays) {
    struct Case {
        bool per_press;
        int tool;         // selected at the start
        int presses;      // quick presses before the first frame
        int frames_held;  // how long the last one is held
        int step_at = -1; // the frame in which a press of S steps the tool
        int frames_used;  // frames whose tool stage sees the use key down
    };
    const Case cases[] = {
        {true, 0, 1, 6, -1, 1},    // a trail a press, however long it is held
        {true, 1, 1, 1, -1, 1},    // a mine
        {true, 1, 2, 1, -1, 2},    // two quick presses, two mines
        {true, 2, 9, 1, -1, 4},    // presses beyond a few are dropped
        {true, 3, 1, 6, -1, 6},    // the extinguisher sprays while held
        {true, 3, 1, 6, 2, 2},     // stepping off it stops the spray, and lays no trail
        {true, 2, 1, 6, 2, 1 + 4}, // stepping onto it with the key held sprays
        {false, 1, 1, 6, -1, 6},   // held: in every frame, as the original
    };
    for (const Case& c : cases) {
        Settings s = default_settings();
        s.use_per_press = c.per_press;
        InputMapper m(s);
        Game game;
        int tool = c.tool, used = 0, used_with_a_stock_tool = 0;
        for (int i = 0; i < c.presses; ++i) {
            m.key(key("LeftCtrl"), true, false);
            if (i + 1 < c.presses) m.key(key("LeftCtrl"), false, false);
        }
        for (int frame = 0; frame < 12; ++frame) {
            if (frame == c.frames_held) m.key(key("LeftCtrl"), false, false);
            if (frame > 0 && frame < c.frames_held) m.key(key("LeftCtrl"), true, true);
            if (frame == c.step_at) m.key(key("S"), true, false);
            if (frame == c.step_at + 1) m.key(key("S"), false, false);
            m.set_tool(1, tool);
            game.deliver(m.take(true));
            if (game.key_down[31]) tool = (tool + 1) % 4; // the step
            m.set_tool(1, tool);
            game.deliver(m.take(false));
            game.deliver(m.take(false));
            if (game.key_down[29]) { // the tool stage
                ++used;
                used_with_a_stock_tool += tool != 3;
            }
        }
        const std::string what = std::to_string(c.per_press) + " tool " + std::to_string(c.tool) +
                                 " step at " + std::to_string(c.step_at);
        EXPECT_EQ(used, c.frames_used) << what;
        if (c.per_press) {
            EXPECT_LE(used_with_a_stock_tool, c.tool == 3 ? 0 : c.presses) << what;
        }
        EXPECT_EQ(game.key_down[29], 0) << what;
    }
}

// A press that arrives at a present's hand-off is read by that frame's tool
// stage: it must not be used again in the next frame.
TEST(InputMapperTest, AUsePressedDuringAFrameIsUsedInThatFrameOnly) {
    InputMapper m(default_settings());
    Game game;
    int used = 0;
    for (int frame = 0; frame < 4; ++frame) {
        game.deliver(m.take(true));
        if (frame == 0) m.key(key("Return"), true, false);
        game.deliver(m.take(false));
        used += game.key_down[28];
    }
    EXPECT_EQ(used, 1);
}

TEST(InputMapperTest, ARemappedKeySendsItsActionAndTheOldKeyFallsSilent) {
    InputMapper m(with("[player2]\nleft = J\n[player1]\nleft = A\n"));
    m.key(key("J"), true, false);
    EXPECT_EQ(m.take(false), Bytes{30}); // player 2's left
    m.key(key("A"), true, false);
    EXPECT_EQ(m.take(false), (Bytes{75})); // player 1's left, without the prefix
    m.key(key("Left"), true, false);       // no longer bound: nothing
    m.key(key("Keypad4"), true, false);
    EXPECT_EQ(m.take(false), Bytes{});
    m.key(key("J"), false, false);
    EXPECT_EQ(m.take(false), Bytes{30 | 0x80});
}

TEST(InputMapperTest, AnActionGoesUpWithItsLastKeyOrPad) {
    InputMapper m(default_settings());
    m.key(key("Left"), true, false);
    m.action(0, Action::left, true);
    m.key(key("Keypad4"), true, false);
    EXPECT_EQ(m.take(false), (Bytes{0xE0, 0x4B}));
    m.key(key("Left"), false, false);
    m.action(0, Action::left, false);
    EXPECT_EQ(m.take(false), Bytes{});
    EXPECT_TRUE(m.held(0, Action::left));
    m.key(key("Keypad4"), false, false);
    EXPECT_EQ(m.take(false), Bytes{0xCB});
    EXPECT_FALSE(m.held(0, Action::left));
    m.key(key("Keypad4"), false, false); // a stray release sends nothing
    EXPECT_EQ(m.take(false), Bytes{});
}

TEST(InputMapperTest, ReleaseAllLetsGoOfKeysAndPads) {
    InputMapper m(default_settings());
    Game game;
    m.key(key("Up"), true, false);
    m.key(key("Q"), true, false);
    m.action(1, Action::use, true);
    m.action(1, Action::step, true);
    game.deliver(m.take(true));
    m.release_all();
    game.deliver(m.take(false));
    game.deliver(m.take(true));
    game.deliver(m.take(false));
    for (int code = 0; code < 128; ++code) EXPECT_EQ(game.key_down[code], 0) << code;
    for (int a = 0; a < kActionCount; ++a) EXPECT_FALSE(m.held(1, static_cast<Action>(a)));
}

} // namespace
