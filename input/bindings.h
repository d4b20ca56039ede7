// The player bindings, named once: which scan code (set 1 make code) is whose
// move, step and use key. The main loop's key tests, the script key names,
// the window backend and every other source of input use these.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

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

// A side's six keys as a bit mask, one bit for each of codes() in its order.
enum KeyBit : uint8_t {
    kLeftBit = 1,
    kRightBit = 2,
    kUpBit = 4,
    kDownBit = 8,
    kStepBit = 16,
    kUseBit = 32,
};
inline constexpr uint8_t kAllKeyBits = 63;

// The keys of `side` (0 player 1, 1 player 2) that a key table holds down.
inline uint8_t held_keys(const uint8_t key_down[128], int side) {
    const auto codes = kPlayerKeys[side].codes();
    uint8_t mask = 0;
    for (int i = 0; i < 6; ++i)
        if (key_down[codes[i]]) mask |= static_cast<uint8_t>(1u << i);
    return mask;
}

// The key bytes that take `side`'s keys from `held` to `want` (both masks): a
// make code for each key that goes down, a break code for each that comes
// up, in the order of codes().
inline void key_bytes_between(int side, uint8_t held, uint8_t want, std::vector<uint8_t>& out) {
    const auto codes = kPlayerKeys[side].codes();
    for (int i = 0; i < 6; ++i) {
        const uint8_t bit = static_cast<uint8_t>(1u << i);
        if ((held ^ want) & bit)
            out.push_back(want & bit ? codes[i] : static_cast<uint8_t>(codes[i] | 0x80));
    }
}

} // namespace cellduel
