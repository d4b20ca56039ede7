// The browser page as the machine's outside: its canvas shows screen memory
// through the DAC, its keyboard (keys by position) becomes keyboard bytes, and
// the page's script drives the runner's animation frames. Emscripten stays inside
// web_backend.cpp; nothing here names it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pc::web {

// Starts listening to the page's keyboard and focus. Key events wait for
// take_key_events, each key by its place (web_keys.h); `game_keys[code]`
// marks the scan codes whose browser default (scrolling, activating a
// button) is suppressed. When the page loses focus or is hidden, every held
// key is let go (an up event each).
void start_page(const std::array<bool, 128>& game_keys);

// A key of the page's keyboard, as the player layer takes it: the PC key at
// its place (make code, | 0x100 for an extended key), down or up, and
// whether the browser repeats it.
struct KeyEvent {
    uint16_t key = 0;
    bool down = false;
    bool repeat = false;
};
// The key events that arrived since the last call, in order.
std::vector<KeyEvent> take_key_events();

// Shows a 320 x 200 picture of 0x..RRGGBB pixels on the page's canvas.
void show_picture(const uint32_t* pixels);

// The player's settings (the text of a settings file) as the browser keeps
// them for this page (localStorage), "" when it keeps none; and keeping a
// new text there. A browser that keeps nothing (private mode, storage off)
// gives "" and forgets.
std::string load_settings_text();
void save_settings_text(const std::string& text);

// The page's monotonic clock, in milliseconds.
double now_ms();
// The BIOS tick count of the page's local time: ticks since midnight.
uint32_t ticks_since_midnight();

// Tells the page's script what happened (`what`: "title", "play", "result",
// ...) with a text to show; the page decides how.
void tell_page(const std::string& what, const std::string& text);

// Offers `bytes` to the player as a file download named `name`.
void offer_download(const std::string& name, const std::vector<uint8_t>& bytes);

} // namespace pc::web
