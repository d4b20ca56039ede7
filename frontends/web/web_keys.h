// The browser's keys by position (KeyboardEvent.code) as the bytes of a PC
// keyboard (scan code set 1): the same bytes the window backend sends for the
// same physical key (both read the player layer's table of keys, keys.h), so
// W, A, S, D and X stay in place on every layout.
// Plain C++, no browser in sight, so the native tests check it too.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

struct ScanCode {
    uint8_t code = 0;      // the make code, 1..127; 0 for a key the PC keyboard does not send
    bool extended = false; // sent after 0xE0, make and break alike
};

// The scan code of the key that KeyboardEvent.code names ("KeyW", "ArrowUp",
// "NumpadEnter", ...). The "/" key sends keypad 5's code, as in the window.
// F11 and F12 stay the browser's (fullscreen, developer tools).
ScanCode scan_code_of_web_key(std::string_view code);

// The key the page sends for the key that KeyboardEvent.code names, with the
// page's own bindings: the game's keys by position, except that player 2 uses
// its tool with Q (the key left of W) in place of Ctrl. A browser keeps Ctrl's
// shortcuts for itself, and some it never lets a page cancel (Ctrl+W closes the
// tab, Ctrl+N and Ctrl+T open windows and tabs): with Ctrl as a game key, up
// and use together would close the game. So no default key of either player is
// a modifier, and no combination of them held together is a browser shortcut;
// either Ctrl sends nothing and keeps its meaning in the browser.
ScanCode page_key_of_web_key(std::string_view code);

// The page's use key of player 2 (a KeyboardEvent.code).
inline constexpr std::string_view kPagePlayer2Use = "KeyQ";

// The bytes a key sends when it goes down or up: 0xE0 first for an extended
// key, then the make code, or the break code (make + 128). Returns how many (0..2).
int key_bytes(ScanCode key, bool down, uint8_t bytes[2]);

} // namespace pc
