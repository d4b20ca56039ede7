// The windowed machine: screen memory shown through the DAC in a window,
// key events turned into keyboard bytes, a real-time clock. SDL stays inside
// sdl_backend.cpp; nothing here names it.
#pragma once

#include "sdl_ui.h"

#include <string>

namespace pc {

struct WindowConfig {
    int fps = 35;                 // pictures a second; 0 shows them as fast as they come
    int scale = 0;                // window size as a multiple of the picture; 0 fits the desktop
    bool fullscreen = false;      // start in fullscreen (F11 toggles it at any time)
    bool aspect = false;          // pixels about 1.2 times as tall as wide, as on a 4:3 monitor
    UiOptions ui;                 // the player's settings: keys, pads, what the window shows
    GameView (*view)() = nullptr; // what the overlays show of the game, asked each picture
};

// Installs the window backend. The window is prepared hidden, appears when
// the game sets video mode 0x13 and closes at mode 3. Returns false with
// `error` set when no window can be had (no display, no renderer).
//
// In the window: F11 toggles fullscreen, F12 saves what the window shows as
// cellduel-NNNN.png in the current directory (never replacing a file) and
// names it on standard error; neither key reaches the keyboard. Closing the
// window makes quit_requested() true from then on.
bool start_window(const WindowConfig& config, std::string& error);

// After a game: the text screen with the game's result lines and our own
// line (Space plays again, Esc quits). True when the player asked for another
// game; false (the window closed) otherwise, or when the window was closed.
bool window_result_screen();

} // namespace pc
