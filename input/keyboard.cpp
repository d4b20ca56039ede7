#include "keyboard.h"

#include "pc.h"

namespace cellduel {

volatile uint8_t key_down[128];

namespace {
pc::InterruptHandler saved_keyboard_vector = nullptr;
}

void keyboard_handler() {
    uint8_t c = pc::port_in(0x60);
    // Acknowledge to the keyboard: pulse bit 7 of port 0x61, leaving bit 1 set.
    uint8_t v = pc::port_in(0x61);
    pc::port_out(0x61, v | 0x82);
    pc::port_out(0x61, (v | 0x82) & 0x7F);
    pc::port_out(0x20, 0x20); // end of interrupt
    // Every byte is applied: the 0xE0 prefix releases entry 96, 0xFA entry 122, ...
    if (c < 128)
        key_down[c] = 1;
    else
        key_down[c - 128] = 0;
}

void keyboard_mode(int16_t mode) {
    if (mode == 1) {
        saved_keyboard_vector = pc::get_interrupt_vector(9);
        pc::set_interrupt_vector(9, keyboard_handler);
        for (volatile uint8_t& entry : key_down) entry = 0;
    } else if (mode == 0) {
        pc::set_interrupt_vector(9, saved_keyboard_vector);
    }
}

void wait_for_key(int16_t code) {
    while (!key_down[code & 0x7F] && !pc::quit_requested()) pc::idle();
}

} // namespace cellduel
