// The player layer: what stands between a device (the SDL window, the browser
// page) and the game's keyboard seam, the same for every front end and for
// network games. A device turns its events into the layer's terms (physical
// keys by their place, gamepads by id); the layer keeps the player's settings
// (remapped keys, one step per press or held, pad buttons), the window keys
// of its own (F1 key test, F2 rings, F3 counts, F4 calm colours, F5
// colour-blind colours, P or Pause), and hands each hand-off the keyboard
// bytes that reach the game. What it draws (the colours it shows, rings,
// counts, "Paused", the key test) goes to the device's picture only, never to
// the machine.
//
// A front end's part, in order:
//   key() / pad_*() / focus_lost()   as the device's events come
//   take(frame_start, view)          at every hand-off: the bytes for the seam
//   compose(...)                     for each picture shown: what the eye gets
#pragma once

#include "display.h"
#include "gamepads.h"
#include "input_mapper.h"
#include "keys.h"
#include "menu.h"
#include "overlay.h"
#include "settings.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cellduel::window {

// What the overlays and the input settings need of the game, given by the
// runner at each hand-off.
struct GameView {
    bool playing = false; // between the title and the result
    int cursor_x[2] = {}, cursor_y[2] = {};
    int tool[2] = {};       // the tool each player has selected
    unsigned tally[2] = {}; // cells the last generation gave players 1 and 2
};

// The layer's own keys, by the PC key at their place: F1..F5, and Pause
// (which has no make code of its own; this value names no PC key).
inline constexpr PhysicalKey kKeyTestKey = 0x3B;              // F1
inline constexpr PhysicalKey kRingsKey = 0x3C;                // F2
inline constexpr PhysicalKey kTalliesKey = 0x3D;              // F3
inline constexpr PhysicalKey kCalmKey = 0x3E;                 // F4
inline constexpr PhysicalKey kColourBlindKey = 0x3F;          // F5
inline constexpr PhysicalKey kPauseKey = kExtended | 0x45;    // Pause
inline constexpr PhysicalKey kPKey = 0x19, kEscapeKey = 0x01; // P, Esc

class PlayerLayer {
  public:
    explicit PlayerLayer(const Settings& settings);

    // The title menu (Enter or an arrow key opens it at the title): the
    // computer's levels it offers, 1..`max_level`, and the file that keeps
    // its last choice ("" keeps none; read now, written at each choice).
    void set_menu(int max_level, const std::string& state_path);
    // The menu: open (its keys reach no player), a choice for the runner
    // (1: the computer at `level` plays player 2, 2: watch the computer play
    // itself; 0: none), taken once; a quit asked for.
    bool menu_open() const { return menu_.open(); }
    int take_title_choice(int& level) {
        const auto c = title_choice_;
        title_choice_ = {0, 0};
        level = c.second;
        return c.first;
    }
    bool quit_asked() const { return quit_asked_; }
    // Every key held now is let go, and its events are dropped until it comes
    // up (the key that ended an attract demo starts nothing at the title).
    void swallow_held_keys();
    // A network game's side, 1 or 2 (0: none): its title names it.
    void set_network_player(int player) { network_player_ = player; }
    // An attract demo plays: labelled as one.
    void set_attract(bool attract) { attract_ = attract; }

    // One source other than a key or a pad (a page's touch controls) pressed
    // or let go of `player`'s action.
    void action(int player, Action action, bool down) { mapper_.action(player, action, down); }
    // A key went down (`repeat`: the system's auto-repeat) or up.
    // `at_title`: the title waits (F1 opens the key test only there);
    // `playing`: a game is under way (P and Pause pause only then).
    void key(PhysicalKey key, bool down, bool repeat, bool at_title, bool playing);
    // Gamepads: one appeared (its GUID: a pad plugged in again plays on for
    // the same player), went away, pressed or let go of a button, moved an
    // axis (0 the left stick's x, 1 its y). Start pauses during play unless
    // it is bound to step or use.
    void pad_added(int32_t id, const std::string& guid);
    void pad_removed(int32_t id);
    void pad_button(int32_t id, PadButton button, bool down, bool playing);
    void pad_axis(int32_t id, int axis, int value);
    // The device lost the keyboard (or a game ended): every key and pad is let go.
    void focus_lost();

    // The keyboard bytes for the hand-off that comes now (see InputMapper)
    // for the game as `view` shows it; none during the key test.
    std::vector<uint8_t> take(bool frame_start, const GameView& view);

    bool paused() const { return paused_; }
    void set_paused(bool paused) { paused_ = paused; }
    bool key_test() const { return key_test_; }

    // What is shown beyond the machine; the settings' values at the start,
    // switched by F2..F5 (or a page's controls) afterwards.
    bool rings() const { return rings_; }
    bool tallies() const { return tallies_; }
    bool calm() const { return calm_; }
    bool colour_blind() const { return colour_blind_; }
    void show(bool rings, bool tallies, bool calm, bool colour_blind);
    const Settings& settings() const { return settings_; }

    // The players' colours as they are shown (colour blind or not).
    std::array<uint32_t, 2> colours() const {
        return {player_colour(0, colour_blind_), player_colour(1, colour_blind_)};
    }
    // A short note over the picture (a screenshot saved, and where), for a
    // few seconds; note_due is true while it shows, and once more when it has
    // just gone (the picture is then drawn again without it).
    void set_note(const std::vector<std::string>& lines, int seconds = 3);
    bool note_due();
    // The DAC as it is shown (calm, colour blind).
    void shown_dac(const uint8_t* dac, uint8_t* shown) const;
    // Whether anything is drawn over the picture now.
    bool overlays(const GameView& view) const;
    // Draws the overlays over a 320 x 200 picture of 0x..RRGGBB pixels.
    void draw_overlays(uint32_t* picture, const GameView& view) const;
    // The key test screen, 320 x 200.
    RgbPicture key_test_picture() const;
    // The picture as the eye gets it: the 320 x 200 screen through the shown
    // DAC and the pixel mask, with the overlays, or the key test; 0xFFRRGGBB.
    void compose(const uint8_t* screen, const uint8_t* dac, uint8_t mask, const GameView& view,
                 uint32_t* out) const;

  private:
    bool menu_key(PhysicalKey key);
    bool remapped() const {
        for (const auto& side : remapped_)
            for (const std::string& line : side)
                if (!line.empty()) return true;
        return false;
    }

    Settings settings_;
    InputMapper mapper_;
    PadPlayers players_;
    std::map<int32_t, PadControls> pads_;
    bool rings_, tallies_, calm_, colour_blind_;
    bool paused_ = false;
    bool key_test_ = false;
    TitleMenu menu_;
    bool menu_offered_ = false; // set_menu: the front end has a title menu
    int network_player_ = 0;    // a network game's side (set_network_player)
    std::string menu_state_;
    int space_ = 0; // the menu's Space: 1 down next, 2 up next
    std::pair<int, int> title_choice_{0, 0};
    bool quit_asked_ = false;
    bool attract_ = false;
    std::vector<PhysicalKey> swallowed_;
    // The title's controls as remapped: [player][line] (move, step, use), the
    // keys' names where they differ from the picture's; empty where not.
    std::string remapped_[2][3];
    std::vector<std::string> note_;
    std::chrono::steady_clock::time_point note_until_{};
};

} // namespace cellduel::window
