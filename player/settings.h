// The player's settings for the window: key bindings for both players, the
// gamepad buttons, how the step key acts, and what the window shows. Read from
// an INI file (cellduel.ini) that is written, with comments, on the first run
// and never rewritten afterwards.
#pragma once

#include "keys.h"

#include <string>
#include <string_view>
#include <vector>

namespace cellduel::window {

// SDL's game controller buttons, in SDL's order (the window backend checks it).
enum class PadButton : uint8_t {
    a,
    b,
    x,
    y,
    back,
    guide,
    start,
    left_stick,
    right_stick,
    left_shoulder,
    right_shoulder,
    dpad_up,
    dpad_down,
    dpad_left,
    dpad_right,
    misc1,
    paddle1,
    paddle2,
    paddle3,
    paddle4,
    touchpad
};
inline constexpr int kPadButtonCount = 21;
// The config file's name of a button ("a", "leftshoulder", "dpup"), as SDL names them.
std::string_view pad_button_name(PadButton button);

struct Settings {
    // The physical keys of each player's actions: [player][action], any number each.
    std::vector<PhysicalKey> keys[kPlayerCount][kActionCount];
    // True: one tool step per press of a step key or button. False: one step
    // in every frame while it is held, as the original had it.
    bool step_per_press = true;
    // True: one use per press of a use key or button for the tools with a small
    // stock (trails, mines, poison); the extinguisher sprays while it is held.
    // False: every tool is used in every frame while it is held, as the original had it.
    bool use_per_press = true;
    PadButton pad_step = PadButton::b;
    PadButton pad_use = PadButton::a;
    bool calm = false;         // colours 1..3 at a steady brightness
    bool colour_blind = false; // the players in blue and orange
    bool cursor_rings = true;  // a ring around each cursor
    bool tallies = true;       // each player's cell count
};

// The settings of a fresh install: the original's keys (the grey arrows and
// the keypad for player 1, with / as a second step key), everything shown.
Settings default_settings();

// The text written on the first run: the defaults, with comments.
std::string default_settings_text();

// Reads settings from INI text, on top of the defaults. What cannot be used (an
// unknown section, name or key, a key bound twice, an action left without a
// key) is skipped with a warning naming `file` and the entry; the rest holds.
Settings parse_settings(std::string_view text, const std::string& file,
                        std::vector<std::string>& warnings);

// Where the settings live by default: $XDG_CONFIG_HOME/cellduel/cellduel.ini,
// else $HOME/.config/cellduel/cellduel.ini; empty when neither is set (the
// window then asks SDL for a place).
std::string default_settings_path(const char* xdg_config_home, const char* home);

// Loads `path`; when it does not exist, writes default_settings_text() there
// first (making its directory) and sets `created`. A file that exists is read
// and never written. Problems are added to `warnings`; the defaults stand in
// for a file that cannot be read.
Settings load_settings(const std::string& path, bool& created, std::vector<std::string>& warnings);

} // namespace cellduel::window
