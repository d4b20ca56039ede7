#include "fixture.h"

#include "keyboard.h"

namespace cellduel {
namespace {

class KeyboardTest : public testing::MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        keyboard_mode(1);
    }
    void TearDown() override {
        keyboard_mode(0);
        MachineTest::TearDown();
    }
};

void previous_handler() {}

TEST(KeyboardModeTest, InstallSavesTheVectorAndRestorePutsItBack) {
    pc::reset_machine();
    pc::set_interrupt_vector(9, previous_handler);
    key_down[30] = 1;
    keyboard_mode(1);
    EXPECT_EQ(pc::get_interrupt_vector(9), &keyboard_handler);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(key_down[i], 0) << i; // cleared at install
    keyboard_mode(7);                                             // any other mode does nothing
    EXPECT_EQ(pc::get_interrupt_vector(9), &keyboard_handler);
    keyboard_mode(0);
    EXPECT_EQ(pc::get_interrupt_vector(9), &previous_handler);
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
        key_down[c.entry] = static_cast<uint8_t>(1 - c.value);
        pc::raise_keyboard_interrupt(c.byte);
        EXPECT_EQ(key_down[c.entry], c.value) << "byte " << int(c.byte);
    }
}

TEST_F(KeyboardTest, GreyArrowSharesTheKeypadArrowsEntry) {
    pc::raise_keyboard_interrupt(75);   // keypad 4 down
    pc::raise_keyboard_interrupt(0xE0); // grey Left down
    pc::raise_keyboard_interrupt(75);
    EXPECT_EQ(key_down[75], 1);
    pc::raise_keyboard_interrupt(0xE0); // grey Left up, keypad 4 still held
    pc::raise_keyboard_interrupt(75 + 128);
    EXPECT_EQ(key_down[75], 0);
}

TEST_F(KeyboardTest, HandlerAcknowledgesAndEndsTheInterrupt) {
    pc::port_out(0x61, 0x10);
    pc::raise_keyboard_interrupt(57);
    EXPECT_EQ(pc::port_in(0x61), 0x12); // bit 7 pulsed, bit 1 left set
    EXPECT_EQ(pc::end_of_interrupt_count(), 1u);
}

TEST_F(KeyboardTest, WaitForKeyReturnsAtOnceWhenHeld) {
    pc::raise_keyboard_interrupt(57);
    wait_for_key(57); // would never return otherwise: the stopped machine raises no interrupt
    SUCCEED();
}

} // namespace
} // namespace cellduel
