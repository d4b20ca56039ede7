// The keyboard: an interrupt handler on vector 9 that keeps a table of which
// keys are held, indexed by scan code (set 1 make codes).
#pragma once

#include <cstdint>

namespace cellduel {

// 1 while the key of that scan code is held. Changes under the reader at any
// moment, so every test reads the entry afresh.
extern volatile uint8_t key_down[128];

// The vector-9 service routine: one byte from port 0x60 for each interrupt.
void keyboard_handler();
// 1 installs keyboard_handler (and clears key_down), 0 restores the saved vector.
void keyboard_mode(int16_t mode);
// Returns once key_down[code] is set (or the player has closed the game).
void wait_for_key(int16_t code);

} // namespace cellduel
