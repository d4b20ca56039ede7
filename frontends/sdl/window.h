// The window: a display and a keyboard for the machine. It shows screen
// memory through the DAC, turns key events into the bytes of a PC keyboard
// (scan code set 1) and keeps a real-time BIOS tick count. The window runner
// drives it: at each of the game's hand-offs it calls sync, which shows what
// is due and hands back the key bytes that arrived. SDL stays inside
// sdl_backend.cpp; nothing here names it.
#pragma once

#include "machine.h"
#include "player_layer.h"
#include "result.h"
#include "settings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pc {

// What the window's overlays and the player's input settings need of the
// game, given by the runner at each hand-off.
using GameView = cellduel::window::GameView;

// The player's settings for the window (cellduel.ini and the command line).
struct UiOptions {
    cellduel::window::Settings settings = cellduel::window::default_settings();
    std::string pad_mappings; // a gamecontrollerdb.txt to add, if it exists
    // What the settings file could not use (also on stderr): shown once, in
    // the window, for a few seconds after it opens.
    std::vector<std::string> warnings;
    std::string menu_state; // where the title menu keeps its last choice (empty: nowhere)
    int max_level = 5;      // the computer's levels the menu offers: 1..max_level
    // A network game: this side's player (1 or 2), which the title names in
    // place of the lines that apply only to a game on one machine; 0: none.
    int network_player = 0;
};

struct WindowConfig {
    int fps = 35;             // pictures a second; 0 shows them as fast as they come
    int scale = 0;            // window size as a multiple of the picture; 0 fits the desktop
    bool fullscreen = false;  // start in fullscreen (F11 toggles it at any time)
    bool aspect = false;      // pixels about 1.2 times as tall as wide, by whole numbers
    std::string data_dir;     // where the icon is found (as for the pictures)
    bool status_line = false; // room below the picture for set_status's line
    UiOptions ui;             // keys, pads and what the window shows beyond the machine
};

// Where the game handed control over, as the window sees it.
enum class SyncPoint : uint8_t {
    present_begin, // a picture is about to be copied to the screen
    present_end,   // it has been: it is pending, shown at the next sync
    frame_start,   // a new frame of the main loop begins
    idle,          // a polling loop (the title's wait) found nothing: wait a little for events
};

class Window {
  public:
    virtual ~Window() = default;
    // The machine reached a hand-off. Shows what is due (the pending picture
    // with everything drawn on the screen since, paced to one slot of 1/fps;
    // at an idle poll also a changed screen or DAC), handles the window's
    // events and appends the keyboard bytes that arrived to `bytes`. The
    // window appears when the machine is in mode 0x13.
    virtual void sync(const Machine& machine, SyncPoint point, std::vector<uint8_t>& bytes) = 0;
    // Shows what is still pending and closes the window (the machine is back in text mode).
    virtual void close(const Machine& machine) = 0;
    // The BIOS tick count, from a monotonic clock started at the local time of day.
    virtual uint32_t tick_count() = 0;
    // True once the player has closed the window (or it could not be shown).
    virtual bool quit_requested() const = 0;
    // A short line of text shown outside the game picture (a network game's
    // round trip, say); empty shows none.
    virtual void set_status(const std::string& line) { (void)line; }

    // What the overlays show from now on (the runner tells it before each sync).
    virtual void set_view(const GameView& /*view*/) {}
    // After a game that ended with a result: the text screen of `machine`
    // (mode 3, with the result lines) and our own line under it, until Space
    // (true: the window stays for a new game) or Esc, a closed window or a
    // stop signal (false: the window closes).
    virtual bool result_screen(const Machine& /*machine*/) { return false; }
    // The same with the game's end worth a look: the final arena, the counts
    // and the chart of `view`; O asks `next_opponent` for the next player 2
    // (its name goes into the view).
    virtual bool result_screen(const Machine& machine, cellduel::window::ResultView& /*view*/,
                               const std::function<std::string()>& /*next_opponent*/) {
        return result_screen(machine);
    }
    // A demo's result screen (`view`), over the demo in the window until
    // Space, Esc or C; the window then shows the demo again.
    virtual void show_result(const Machine& /*machine*/, cellduel::window::ResultView& /*view*/) {}
    // A choice of the title menu for the runner, once: 1 the computer at
    // `level` plays player 2 in the game starting now, 2 the computer plays
    // itself (a demo); 0 none.
    virtual int take_title_choice(int& level) {
        level = 0;
        return 0;
    }
    // An attract demo begins (true) or ends (false): it is labelled as a demo,
    // and when it ends, the keys held are let go and ignored until they come up.
    virtual void set_attract(bool /*attract*/) {}
    // The pace from now on: pictures a second, 0 as fast as they come.
    virtual void set_fps(int fps) { (void)fps; }
};

// Opens the window hidden; it appears when the game sets video mode 0x13.
// Null with `error` set when no window can be had (no display, no renderer).
//
// In the window: F11 toggles fullscreen, F12 saves the machine's screen as
// cellduel-NNNN.png in the current directory (never replacing a file) and
// names it on standard error; neither key reaches the keyboard, nor does the
// Pause key, nor do the window's own keys (see sdl_ui.h). Keys and pads reach the game through the
// player's settings (config.ui).
std::unique_ptr<Window> open_window(const WindowConfig& config, std::string& error);

} // namespace pc
