// The browser page as the machine's outside: its canvas shows screen memory
// through the DAC, its keyboard (keys by position) becomes keyboard bytes, and
// its animation frames drive the runner. Emscripten stays inside
// web_backend.cpp; nothing here names it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pc::web {

// Starts listening to the page's keyboard and focus. Key events become bytes
// (web_keys.h) that wait for take_key_bytes; `game_keys[code]` marks the scan
// codes whose browser default (scrolling, activating a button) is suppressed.
// When the page loses focus or is hidden, every held key is released.
void start_page(const std::array<bool, 128>& game_keys);

// The key bytes that arrived since the last call, in order.
std::vector<uint8_t> take_key_bytes();

// Shows a 320 x 200 picture of screen bytes through `dac` (256 entries of
// 6-bit red, green, blue) and the pixel mask on the page's canvas.
void show_picture(const uint8_t* screen, const uint8_t* dac, uint8_t pixel_mask);

// The page's monotonic clock, in milliseconds.
double now_ms();
// The BIOS tick count of the page's local time: ticks since midnight.
uint32_t ticks_since_midnight();

// Calls `frame(now_ms, data)` on each of the page's animation frames for as
// long as it returns true. Returns at once; the page's event loop runs it.
using FrameCallback = bool (*)(double now_ms, void* data);
void run_on_animation_frames(FrameCallback frame, void* data);

// Tells the page's script what happened (`what`: "title", "play", "result",
// ...) with a text to show; the page decides how.
void tell_page(const std::string& what, const std::string& text);

// Offers `bytes` to the player as a file download named `name`.
void offer_download(const std::string& name, const std::vector<uint8_t>& bytes);

} // namespace pc::web
