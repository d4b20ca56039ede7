// The keyboard: an interrupt handler on vector 9 that keeps a table of which
// keys are held, indexed by scan code (set 1 make codes).
#pragma once

#include "machine.h"

#include <cstdint>

namespace cellduel {

struct Keyboard {
    // 1 while the key of that scan code is held. Written only by the handler,
    // between the game's steps; every test reads the entry afresh.
    uint8_t key_down[128]{};
    // What vector 9 held before keyboard_mode(1).
    pc::InterruptHandler saved_keyboard_vector = nullptr;
    friend bool operator==(const Keyboard&, const Keyboard&) = default;
};

// What a keyboard byte does to a table of held keys: a byte below 128 holds
// that key, any other lets go of entry byte - 128 (so the 0xE0 prefix lets go
// of entry 96). The game's handler keeps its table so; so does anyone who
// follows the bytes a keyboard sends.
inline void apply_key_byte(uint8_t key_down[128], uint8_t byte) {
    if (byte < 128)
        key_down[byte] = 1;
    else
        key_down[byte - 128] = 0;
}

// The vector-9 service routine: one byte from port 0x60 for each interrupt.
// `data` is the interrupted program's Keyboard.
void keyboard_handler(pc::Machine& m, void* data);
// 1 installs keyboard_handler (and clears key_down), 0 restores the saved vector.
void keyboard_mode(pc::Machine& m, Keyboard& keyboard, int16_t mode);
// Returns once key_down[code] is set, calling `poll` (which may deliver key
// bytes) while it is not; also returns when `poll` returns false.
template <typename Poll> void wait_for_key(const Keyboard& keyboard, int16_t code, Poll poll) {
    while (!keyboard.key_down[code & 0x7F])
        if (!poll()) return;
}

} // namespace cellduel
