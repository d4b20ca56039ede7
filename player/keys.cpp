#include "keys.h"

#include <array>
#include <cctype>

namespace cellduel::window {
namespace {

struct NamedKey {
    std::string_view name;
    PhysicalKey key;
};

constexpr PhysicalKey ext(int code) {
    return static_cast<PhysicalKey>(code | kExtended);
}

constexpr NamedKey kNamedKeys[] = {
    {"Escape", 0x01},
    {"1", 0x02},
    {"2", 0x03},
    {"3", 0x04},
    {"4", 0x05},
    {"5", 0x06},
    {"6", 0x07},
    {"7", 0x08},
    {"8", 0x09},
    {"9", 0x0A},
    {"0", 0x0B},
    {"Minus", 0x0C},
    {"Equals", 0x0D},
    {"Backspace", 0x0E},
    {"Tab", 0x0F},
    {"Q", 0x10},
    {"W", 0x11},
    {"E", 0x12},
    {"R", 0x13},
    {"T", 0x14},
    {"Y", 0x15},
    {"U", 0x16},
    {"I", 0x17},
    {"O", 0x18},
    {"P", 0x19},
    {"LeftBracket", 0x1A},
    {"RightBracket", 0x1B},
    {"Return", 0x1C},
    {"LeftCtrl", 0x1D},
    {"A", 0x1E},
    {"S", 0x1F},
    {"D", 0x20},
    {"F", 0x21},
    {"G", 0x22},
    {"H", 0x23},
    {"J", 0x24},
    {"K", 0x25},
    {"L", 0x26},
    {"Semicolon", 0x27},
    {"Apostrophe", 0x28},
    {"Grave", 0x29},
    {"LeftShift", 0x2A},
    {"Backslash", 0x2B},
    {"Z", 0x2C},
    {"X", 0x2D},
    {"C", 0x2E},
    {"V", 0x2F},
    {"B", 0x30},
    {"N", 0x31},
    {"M", 0x32},
    {"Comma", 0x33},
    {"Period", 0x34},
    {"Slash", 0x35},
    {"RightShift", 0x36},
    {"KeypadMultiply", 0x37},
    {"LeftAlt", 0x38},
    {"Space", 0x39},
    {"CapsLock", 0x3A},
    {"NumLock", 0x45},
    {"ScrollLock", 0x46},
    {"Keypad7", 0x47},
    {"Keypad8", 0x48},
    {"Keypad9", 0x49},
    {"KeypadMinus", 0x4A},
    {"Keypad4", 0x4B},
    {"Keypad5", 0x4C},
    {"Keypad6", 0x4D},
    {"KeypadPlus", 0x4E},
    {"Keypad1", 0x4F},
    {"Keypad2", 0x50},
    {"Keypad3", 0x51},
    {"Keypad0", 0x52},
    {"KeypadPeriod", 0x53},
    {"NonUsBackslash", 0x56},
    {"KeypadEnter", ext(0x1C)},
    {"RightCtrl", ext(0x1D)},
    {"KeypadDivide", ext(0x35)},
    {"RightAlt", ext(0x38)},
    {"Home", ext(0x47)},
    {"Up", ext(0x48)},
    {"PageUp", ext(0x49)},
    {"Left", ext(0x4B)},
    {"Right", ext(0x4D)},
    {"End", ext(0x4F)},
    {"Down", ext(0x50)},
    {"PageDown", ext(0x51)},
    {"Insert", ext(0x52)},
    {"Delete", ext(0x53)},
    {"LeftGui", ext(0x5B)},
    {"RightGui", ext(0x5C)},
    {"Application", ext(0x5D)},
};

constexpr std::string_view kActionNames[kActionCount] = {"left", "right", "up",
                                                         "down", "step",  "use"};

bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::string_view action_name(Action action) {
    return kActionNames[static_cast<int>(action)];
}

std::optional<Action> action_from_name(std::string_view name) {
    for (int i = 0; i < kActionCount; ++i)
        if (same_text(kActionNames[i], name)) return static_cast<Action>(i);
    return std::nullopt;
}

std::string_view key_name(PhysicalKey key) {
    for (const NamedKey& k : kNamedKeys)
        if (k.key == key) return k.name;
    return {};
}

std::optional<PhysicalKey> key_from_name(std::string_view name) {
    for (const NamedKey& k : kNamedKeys)
        if (same_text(k.name, name)) return k.key;
    return std::nullopt;
}

} // namespace cellduel::window
