#include "keyboard.h"

namespace cellduel {

void keyboard_handler(pc::Machine& m, void* data) {
    Keyboard& keyboard = *static_cast<Keyboard*>(data);
    uint8_t c = pc::port_in(m, 0x60);
    // Acknowledge to the keyboard: pulse bit 7 of port 0x61, leaving bit 1 set.
    uint8_t v = pc::port_in(m, 0x61);
    pc::port_out(m, 0x61, v | 0x82);
    pc::port_out(m, 0x61, (v | 0x82) & 0x7F);
    pc::port_out(m, 0x20, 0x20); // end of interrupt
    // Every byte is applied: the 0xE0 prefix releases entry 96, 0xFA entry 122, ...
    apply_key_byte(keyboard.key_down, c);
}

void keyboard_mode(pc::Machine& m, Keyboard& keyboard, int16_t mode) {
    if (mode == 1) {
        keyboard.saved_keyboard_vector = pc::get_interrupt_vector(m, 9);
        pc::set_interrupt_vector(m, 9, keyboard_handler);
        for (uint8_t& entry : keyboard.key_down) entry = 0;
    } else if (mode == 0) {
        pc::set_interrupt_vector(m, 9, keyboard.saved_keyboard_vector);
    }
}

} // namespace cellduel
