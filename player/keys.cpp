/*
 * Translates PC keys to and from settings names, browser codes and USB usages, with one constexpr
 * table behind all of them. Names and browser codes are found by a linear search that stops at the
 * first matching row, while USB usages go through an array filled from the same table at compile
 * time, so that lookup is a single index. A failed lookup gives 0 for a key, an empty view for a
 * key's name and nullopt for a name that is parsed. The players' actions have a small name array
 * of their own, searched with the same case-blind comparison.
 */
#include "keys.h"

#include <array>
#include <cctype>

namespace cellduel::window {
namespace {

// Every key of the PC keyboard that a device can send, by its place: the PC
// key there (make code, | kExtended for one that sends 0xE0 first), its name
// in the settings file, the name browsers give it (KeyboardEvent.code) and
// its USB HID usage, which SDL's scancodes number. An empty name or a usage
// of 0: that device has no such key, or keeps it for itself (the window's
// F1..F10). A key may have a row for each of its spellings.
struct KeyPlace {
    PhysicalKey key;
    std::string_view name;
    std::string_view web_code;
    uint8_t usb_usage;
};

// Sets the extended bit beside the make code, which keeps twin keys apart: ext(0x48) is 0x148, the
// Up arrow, while plain 0x48 is keypad 8.
constexpr PhysicalKey ext(int code) {
    return static_cast<PhysicalKey>(code | kExtended);
}

// Rows may share a key but should not share a non-empty name, browser code or usage: the searches
// would stop at the first such row, while the USB array would keep the last. Two usages may lead
// to one key, as 0x31 and 0x32 both give 0x2B.
constexpr KeyPlace kKeyPlaces[] = {
    {0x01, "Escape", "Escape", 0x29},
    {0x02, "1", "Digit1", 0x1E},
    {0x03, "2", "Digit2", 0x1F},
    {0x04, "3", "Digit3", 0x20},
    {0x05, "4", "Digit4", 0x21},
    {0x06, "5", "Digit5", 0x22},
    {0x07, "6", "Digit6", 0x23},
    {0x08, "7", "Digit7", 0x24},
    {0x09, "8", "Digit8", 0x25},
    {0x0A, "9", "Digit9", 0x26},
    {0x0B, "0", "Digit0", 0x27},
    {0x0C, "Minus", "Minus", 0x2D},
    {0x0D, "Equals", "Equal", 0x2E},
    {0x0E, "Backspace", "Backspace", 0x2A},
    {0x0F, "Tab", "Tab", 0x2B},
    {0x10, "Q", "KeyQ", 0x14},
    {0x11, "W", "KeyW", 0x1A},
    {0x12, "E", "KeyE", 0x08},
    {0x13, "R", "KeyR", 0x15},
    {0x14, "T", "KeyT", 0x17},
    {0x15, "Y", "KeyY", 0x1C},
    {0x16, "U", "KeyU", 0x18},
    {0x17, "I", "KeyI", 0x0C},
    {0x18, "O", "KeyO", 0x12},
    {0x19, "P", "KeyP", 0x13},
    {0x1A, "LeftBracket", "BracketLeft", 0x2F},
    {0x1B, "RightBracket", "BracketRight", 0x30},
    {0x1C, "Return", "Enter", 0x28},
    {0x1D, "LeftCtrl", "ControlLeft", 0xE0},
    {0x1E, "A", "KeyA", 0x04},
    {0x1F, "S", "KeyS", 0x16},
    {0x20, "D", "KeyD", 0x07},
    {0x21, "F", "KeyF", 0x09},
    {0x22, "G", "KeyG", 0x0A},
    {0x23, "H", "KeyH", 0x0B},
    {0x24, "J", "KeyJ", 0x0D},
    {0x25, "K", "KeyK", 0x0E},
    {0x26, "L", "KeyL", 0x0F},
    {0x27, "Semicolon", "Semicolon", 0x33},
    {0x28, "Apostrophe", "Quote", 0x34},
    {0x29, "Grave", "Backquote", 0x35},
    {0x2A, "LeftShift", "ShiftLeft", 0xE1},
    {0x2B, "Backslash", "Backslash", 0x31},
    {0x2B, "", "", 0x32}, // the same key beside Enter on ISO keyboards
    {0x2C, "Z", "KeyZ", 0x1D},
    {0x2D, "X", "KeyX", 0x1B},
    {0x2E, "C", "KeyC", 0x06},
    {0x2F, "V", "KeyV", 0x19},
    {0x30, "B", "KeyB", 0x05},
    {0x31, "N", "KeyN", 0x11},
    {0x32, "M", "KeyM", 0x10},
    {0x33, "Comma", "Comma", 0x36},
    {0x34, "Period", "Period", 0x37},
    {0x35, "Slash", "Slash", 0x38},
    {0x36, "RightShift", "ShiftRight", 0xE5},
    {0x37, "KeypadMultiply", "NumpadMultiply", 0x55},
    {0x38, "LeftAlt", "AltLeft", 0xE2},
    {0x39, "Space", "Space", 0x2C},
    {0x3A, "CapsLock", "CapsLock", 0x39},
    {0x3B, "", "F1", 0}, // the window's own
    {0x3C, "", "F2", 0},
    {0x3D, "", "F3", 0},
    {0x3E, "", "F4", 0},
    {0x3F, "", "F5", 0},
    {0x40, "", "F6", 0},
    {0x41, "", "F7", 0},
    {0x42, "", "F8", 0},
    {0x43, "", "F9", 0},
    {0x44, "", "F10", 0},
    {0x45, "NumLock", "NumLock", 0x53},
    {0x46, "ScrollLock", "ScrollLock", 0x47},
    {0x47, "Keypad7", "Numpad7", 0x5F},
    {0x48, "Keypad8", "Numpad8", 0x60},
    {0x49, "Keypad9", "Numpad9", 0x61},
    {0x4A, "KeypadMinus", "NumpadSubtract", 0x56},
    {0x4B, "Keypad4", "Numpad4", 0x5C},
    {0x4C, "Keypad5", "Numpad5", 0x5D},
    {0x4D, "Keypad6", "Numpad6", 0x5E},
    {0x4E, "KeypadPlus", "NumpadAdd", 0x57},
    {0x4F, "Keypad1", "Numpad1", 0x59},
    {0x50, "Keypad2", "Numpad2", 0x5A},
    {0x51, "Keypad3", "Numpad3", 0x5B},
    {0x52, "Keypad0", "Numpad0", 0x62},
    {0x53, "KeypadPeriod", "NumpadDecimal", 0x63},
    {0x56, "NonUsBackslash", "IntlBackslash", 0x64},
    {ext(0x1C), "KeypadEnter", "NumpadEnter", 0x58},
    {ext(0x1D), "RightCtrl", "ControlRight", 0xE4},
    {ext(0x35), "KeypadDivide", "NumpadDivide", 0x54},
    {ext(0x37), "", "PrintScreen", 0x46}, // as sent while a modifier is held
    {ext(0x38), "RightAlt", "AltRight", 0xE6},
    {ext(0x47), "Home", "Home", 0x4A},
    {ext(0x48), "Up", "ArrowUp", 0x52},
    {ext(0x49), "PageUp", "PageUp", 0x4B},
    {ext(0x4B), "Left", "ArrowLeft", 0x50},
    {ext(0x4D), "Right", "ArrowRight", 0x4F},
    {ext(0x4F), "End", "End", 0x4D},
    {ext(0x50), "Down", "ArrowDown", 0x51},
    {ext(0x51), "PageDown", "PageDown", 0x4E},
    {ext(0x52), "Insert", "Insert", 0x49},
    {ext(0x53), "Delete", "Delete", 0x4C},
    {ext(0x5B), "LeftGui", "MetaLeft", 0xE3},
    {ext(0x5C), "RightGui", "MetaRight", 0xE7},
    {ext(0x5B), "", "OSLeft", 0}, // the names older browsers give the two keys
    {ext(0x5C), "", "OSRight", 0},
    {ext(0x5D), "Application", "ContextMenu", 0x65},
};

// Turns the table round, from usage to key. The array starts zeroed, so a usage without a row
// reads as 0, no key; usb_usage is a uint8_t, so the index stays inside the 256 entries.
constexpr std::array<PhysicalKey, 256> make_usb_keys() {
    std::array<PhysicalKey, 256> table{};
    // Rows with usage 0 are skipped, or the F keys and the older browser names would write their
    // keys into entry 0.
    for (const KeyPlace& k : kKeyPlaces)
        if (k.usb_usage != 0) table[k.usb_usage] = k.key;
    return table;
}

constexpr std::array<PhysicalKey, 256> kUsbKeys = make_usb_keys();

// Indexed by the value of Action, so the order must follow that enum; a new action needs its name
// at the same position.
constexpr std::string_view kActionNames[kActionCount] = {"left", "right", "up",
                                                         "down", "step",  "use"};

// Compares without regard to case, byte by byte. The sizes are compared first, which keeps b[i] in
// range, and the casts are needed because tolower is undefined for a negative char other than EOF.
bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

// Indexes without a check, so the action must be one of the enum's six values.
std::string_view action_name(Action action) {
    return kActionNames[static_cast<int>(action)];
}

std::optional<Action> action_from_name(std::string_view name) {
    for (int i = 0; i < kActionCount; ++i)
        if (same_text(kActionNames[i], name)) return static_cast<Action>(i);
    return std::nullopt;
}

// Passes over rows with an empty name, so a key with several rows still finds its real one. F1 to
// F10 and Print Screen have only unnamed rows and give an empty view; InputMapper::key ignores
// such keys, so naming one here would also let it through to the game.
std::string_view key_name(PhysicalKey key) {
    for (const KeyPlace& k : kKeyPlaces)
        if (k.key == key && !k.name.empty()) return k.name;
    return {};
}

// An empty name has to be turned away first: it would equal the empty name in the second 0x2B row
// and come back as the backslash key.
std::optional<PhysicalKey> key_from_name(std::string_view name) {
    if (name.empty()) return std::nullopt;
    for (const KeyPlace& k : kKeyPlaces)
        if (same_text(k.name, name)) return k.key;
    return std::nullopt;
}

// Zero, negative values and anything from 256 up give 0 before the array is touched. Usage 0x52,
// for example, gives ext(0x48), the Up arrow.
PhysicalKey key_of_usb_usage(int usage) {
    return usage > 0 && usage < static_cast<int>(kUsbKeys.size()) ? kUsbKeys[usage] : 0;
}

// Matches the exact case, unlike key_from_name. "MetaLeft" and "OSLeft" both lead to ext(0x5B)
// through separate rows, and an empty code is refused because the second 0x2B row would match it.
PhysicalKey key_of_web_code(std::string_view code) {
    if (code.empty()) return 0;
    for (const KeyPlace& k : kKeyPlaces)
        if (k.web_code == code) return k.key;
    return 0;
}

} // namespace cellduel::window
