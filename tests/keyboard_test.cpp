/*
 * Checks the keyboard interrupt handler and the 128-entry key table it maintains. The fixture
 * installs the handler before each test and takes it out afterwards; the tests then deliver raw
 * key bytes and read the table back. In each byte the low seven bits pick the entry and the top
 * bit means release, so no byte depends on the one before it.
 */
#include "fixture.h"

#include "keyboard.h"

namespace cellduel {
namespace {

class KeyboardTest : public testing::MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        keyboard_mode(machine, game.keyboard, 1);
    }
    void TearDown() override { keyboard_mode(machine, game.keyboard, 0); }
    const uint8_t* key_down = game.keyboard.key_down;
};

void previous_handler(pc::Machine&, void*) {}

TEST(KeyboardModeTest, InstallSavesTheVectorAndRestorePutsItBack) {
    pc::Machine machine;
    Keyboard keyboard;
    // A recognisable handler goes in first, so the last check can tell a true restore from a
    // vector that was merely cleared.
    pc::set_interrupt_vector(machine, 9, previous_handler);
    keyboard.key_down[30] = 1;
    keyboard_mode(machine, keyboard, 1);
    EXPECT_EQ(pc::get_interrupt_vector(machine, 9), &keyboard_handler);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(keyboard.key_down[i], 0) << i; // cleared at install
    keyboard_mode(machine, keyboard, 7); // any other mode does nothing
    EXPECT_EQ(pc::get_interrupt_vector(machine, 9), &keyboard_handler);
    keyboard_mode(machine, keyboard, 0);
    EXPECT_EQ(pc::get_interrupt_vector(machine, 9), &previous_handler);
}

TEST_F(KeyboardTest, EveryByteIsAppliedToTheTable) {
    struct Case {
        uint8_t byte;
        int entry;
        uint8_t value;
    };
    const Case cases[] = {
        {28, 28, 1},                       // Enter down
        {28, 28, 1},                       // the keyboard's repeat sets it again
        {28 + 128, 28, 0}, {0xE0, 96, 0},  // the extended-key prefix releases entry 96
        {0xE1, 97, 0},     {0xFA, 122, 0}, // controller acknowledge
        {0xFE, 126, 0},                    // resend
        {0x7F, 127, 1},
    };
    for (const Case& c : cases) {
        // Preset the entry to the opposite value, so a byte that is ignored fails the check.
        game.keyboard.key_down[c.entry] = static_cast<uint8_t>(1 - c.value);
        deliver_key_byte(game, c.byte);
        EXPECT_EQ(key_down[c.entry], c.value) << "byte " << int(c.byte);
    }
}

TEST_F(KeyboardTest, GreyArrowSharesTheKeypadArrowsEntry) {
    deliver_key_byte(game, 75);   // keypad 4 down
    deliver_key_byte(game, 0xE0); // grey Left down
    deliver_key_byte(game, 75);
    EXPECT_EQ(key_down[75], 1);
    deliver_key_byte(game, 0xE0); // grey Left up, keypad 4 still held
    // 203 & 0x7F is 75, so this release clears the shared entry although keypad 4 is still down;
    // the 0xE0 before it touches only entry 96.
    deliver_key_byte(game, 75 + 128);
    EXPECT_EQ(key_down[75], 0);
}

TEST_F(KeyboardTest, HandlerAcknowledgesAndEndsTheInterrupt) {
    pc::port_out(machine, 0x61, 0x10);
    deliver_key_byte(game, 57);
    EXPECT_EQ(pc::port_in(machine, 0x61), 0x12); // bit 7 pulsed, bit 1 left set
    // One byte gives one acknowledgement; installing the handler adds none.
    EXPECT_EQ(machine.end_of_interrupts, 1u);
}

TEST_F(KeyboardTest, WaitForKeyReturnsAtOnceWhenHeldAndPollsOtherwise) {
    deliver_key_byte(game, 57);
    int polls = 0;
    wait_for_key(game.keyboard, 57, [&] { return ++polls, true; });
    EXPECT_EQ(polls, 0);
    deliver_key_byte(game, 57 + 128);
    // Returning true keeps the wait going; the third poll delivers the press that ends it.
    wait_for_key(game.keyboard, 57, [&] {
        if (++polls == 3) deliver_key_byte(game, 57);
        return true;
    });
    EXPECT_EQ(polls, 3);
}

} // namespace
} // namespace cellduel
