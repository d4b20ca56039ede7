// The browser's keys by position become the window backend's bytes.
#include "keys.h"
#include "web_keys.h"

#include "bindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc {
namespace {

std::vector<int> bytes_of(const char* code, bool down) {
    uint8_t bytes[2];
    const int n = key_bytes(scan_code_of_web_key(code), down, bytes);
    return std::vector<int>(bytes, bytes + n);
}

TEST(WebKeysTest, PlayersKeysSendTheWindowBackendsBytes) {
    struct Case {
        const char* code;
        std::vector<int> down, up;
    };
    const Case cases[] = {
        // Player 1: grey arrows (extended), keypad, Enter on either side, "/" as keypad 5.
        {"ArrowLeft", {0xE0, 0x4B}, {0xE0, 0xCB}},
        {"ArrowRight", {0xE0, 0x4D}, {0xE0, 0xCD}},
        {"ArrowUp", {0xE0, 0x48}, {0xE0, 0xC8}},
        {"ArrowDown", {0xE0, 0x50}, {0xE0, 0xD0}},
        {"Numpad4", {0x4B}, {0xCB}},
        {"Numpad8", {0x48}, {0xC8}},
        {"Numpad5", {0x4C}, {0xCC}},
        {"Slash", {0x4C}, {0xCC}},
        {"Enter", {0x1C}, {0x9C}},
        {"NumpadEnter", {0xE0, 0x1C}, {0xE0, 0x9C}},
        // Player 2: A D W X by position, S steps, either Ctrl uses.
        {"KeyA", {0x1E}, {0x9E}},
        {"KeyD", {0x20}, {0xA0}},
        {"KeyW", {0x11}, {0x91}},
        {"KeyX", {0x2D}, {0xAD}},
        {"KeyS", {0x1F}, {0x9F}},
        {"ControlLeft", {0x1D}, {0x9D}},
        {"ControlRight", {0xE0, 0x1D}, {0xE0, 0x9D}},
        // Space leaves the title, Esc ends the game; a few others of the table.
        {"Space", {0x39}, {0xB9}},
        {"Escape", {0x01}, {0x81}},
        {"Digit0", {0x0B}, {0x8B}},
        {"IntlBackslash", {0x56}, {0xD6}},
        {"MetaLeft", {0xE0, 0x5B}, {0xE0, 0xDB}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bytes_of(c.code, true), c.down) << c.code;
        EXPECT_EQ(bytes_of(c.code, false), c.up) << c.code;
    }
}

// The page's bindings: the same keys, but player 2 uses its tool with Q, and
// Ctrl, whose shortcuts the browser keeps, sends nothing.
TEST(WebKeysTest, ThePagesBindingsTakeNoModifier) {
    struct Case {
        const char* code;
        std::vector<int> down;
    };
    const Case cases[] = {
        {"KeyQ", {0x1D}},          {"ControlLeft", {}}, {"ControlRight", {}}, {"KeyW", {0x11}},
        {"ArrowUp", {0xE0, 0x48}}, {"Slash", {0x4C}},   {"AltLeft", {0x38}},  {"F11", {}},
    };
    for (const Case& c : cases) {
        uint8_t bytes[2];
        const int n = key_bytes(page_key_of_web_key(c.code), true, bytes);
        EXPECT_EQ(std::vector<int>(bytes, bytes + n), c.down) << c.code;
    }
    // No key that any player's action needs is a modifier a browser combines with others.
    for (const char* modifier : {"ControlLeft", "ControlRight", "AltLeft", "AltRight", "MetaLeft",
                                 "MetaRight", "ShiftLeft", "ShiftRight"}) {
        const uint8_t code = page_key_of_web_key(modifier).code;
        for (const cellduel::PlayerKeys& k : cellduel::kPlayerKeys)
            for (uint8_t game : k.codes()) EXPECT_NE(code, game) << modifier;
    }
}

TEST(WebKeysTest, KeysThePcDoesNotHaveSendNothing) {
    for (const char* code : {"F11", "F12", "AudioVolumeUp", "", "keyw", "KeyW ", "Unidentified"})
        EXPECT_TRUE(bytes_of(code, true).empty()) << '"' << code << '"';
}

// One table of keys serves every device: a place has one physical key whether
// the settings file names it, the window's USB usage or the browser's code.
TEST(WebKeysTest, EveryDeviceFindsTheSamePhysicalKey) {
    using namespace cellduel::window;
    struct Case {
        const char* name; // in the settings file; null: none
        int usb_usage;    // 0: the window keeps it
        const char* web_code;
        PhysicalKey key;
    };
    const Case cases[] = {
        {"A", 0x04, "KeyA", 0x1E},
        {"W", 0x1A, "KeyW", 0x11},
        {"Return", 0x28, "Enter", 0x1C},
        {"Keypad5", 0x5D, "Numpad5", 0x4C},
        {"Up", 0x52, "ArrowUp", 0x148},
        {"KeypadEnter", 0x58, "NumpadEnter", 0x11C},
        {"RightCtrl", 0xE4, "ControlRight", 0x11D},
        {"Application", 0x65, "ContextMenu", 0x15D},
        {nullptr, 0x32, nullptr, 0x2B},        // ISO's key beside Enter: Backslash's place
        {nullptr, 0x46, "PrintScreen", 0x137}, // no name, but both devices send it
        {nullptr, 0, "F1", 0x3B},              // the window's own, the page's to send
        {nullptr, 0, "OSLeft", 0x15B},         // an older browser's name for LeftGui
    };
    for (const Case& c : cases) {
        if (c.name) {
            EXPECT_EQ(key_from_name(c.name), c.key) << c.name;
            EXPECT_EQ(key_name(c.key), c.name) << c.name;
        }
        if (c.usb_usage) {
            EXPECT_EQ(key_of_usb_usage(c.usb_usage), c.key) << c.usb_usage;
        }
        if (c.web_code) {
            EXPECT_EQ(key_of_web_code(c.web_code), c.key) << c.web_code;
        }
    }
    // F1..F12 and Pause belong to the window; usages outside the table find nothing.
    for (int usage : {0x3A, 0x43, 0x44, 0x45, 0x48, 0, -1, 255, 256, 100000})
        EXPECT_EQ(key_of_usb_usage(usage), 0) << usage;
    EXPECT_EQ(key_from_name(""), std::nullopt);
    EXPECT_EQ(key_of_web_code(""), 0);
}

} // namespace
} // namespace pc
