// The player bindings, named once: which scan code (set 1 make code) is whose
// move, step and use key. The main loop's key tests, the script key names,
// the window backend and every other source of input use these.
#pragma once

#include <array>
#include <cstdint>

namespace cellduel {

struct PlayerKeys {
    uint8_t left, right, up, down, step, use;
    // The six in that order: left, right, up, down, step, use.
    constexpr std::array<uint8_t, 6> codes() const { return {left, right, up, down, step, use}; }
};

// Player 1: the arrows (keypad 4, 6, 8, 2), keypad 5 and Enter.
// Player 2: A, D, W, X, S and Ctrl.
inline constexpr PlayerKeys kPlayerKeys[2] = {{75, 77, 72, 80, 76, 28}, {30, 32, 17, 45, 31, 29}};
inline constexpr uint8_t kEscape = 1; // ends the game
inline constexpr uint8_t kSpace = 57; // leaves the title

} // namespace cellduel
