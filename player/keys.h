// The keys by their place: physical keys, their names in the settings file
// and on each device (the one table of them), the players' actions and the
// scan codes the game reads for them.
//
// A physical key is named by the PC key at its position (scan code set 1):
// its make code, plus kExtended for the keys that send 0xE0 first. So "W" is
// the key right of Q on every layout, and "Left" the grey arrow, not keypad 4.
#pragma once

#include "bindings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cellduel::window {

// A physical key: make code 1..127, | kExtended for an extended key; 0 for none.
using PhysicalKey = uint16_t;
inline constexpr PhysicalKey kExtended = 0x100;

// The scan code a physical key sends (without the 0xE0 prefix).
constexpr uint8_t make_code(PhysicalKey key) {
    return static_cast<uint8_t>(key & 0x7F);
}
constexpr bool is_extended(PhysicalKey key) {
    return (key & kExtended) != 0;
}

// What a player does with a key, in the order of the game's bindings.
enum class Action : uint8_t { left, right, up, down, step, use };
inline constexpr int kActionCount = 6;
inline constexpr int kPlayerCount = 2;

// The scan codes the game reads for each player's actions: the bindings.
inline constexpr std::array<uint8_t, kActionCount> kGameKeys[kPlayerCount] = {
    kPlayerKeys[0].codes(), kPlayerKeys[1].codes()};

// "left", "right", "up", "down", "step", "use".
std::string_view action_name(Action action);
std::optional<Action> action_from_name(std::string_view name);

// The config file's name of a physical key ("Left", "Keypad5", "W", "RightCtrl"),
// or an empty view for a key without one.
std::string_view key_name(PhysicalKey key);
// The physical key of a name, case-insensitive; nullopt when there is none.
std::optional<PhysicalKey> key_from_name(std::string_view name);

// The physical key at a USB HID keyboard usage (the numbers of SDL's
// scancodes), or 0: F1..F12, Pause and keys the PC keyboard lacks have none.
PhysicalKey key_of_usb_usage(int usage);
// The physical key that the browser names ("KeyW", "ArrowUp", "NumpadEnter":
// KeyboardEvent.code), or 0 for a key the PC keyboard does not have. F1..F10
// are there (the page sends them); F11 and F12 stay the browser's.
PhysicalKey key_of_web_code(std::string_view code);

} // namespace cellduel::window
