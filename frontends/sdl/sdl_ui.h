// The window's own part of play, on SDL: the player's settings applied to
// keys and gamepads before their bytes reach the game, the window's keys
// (F1 key test, F2 rings, F3 counts, F4 calm colours, F5 colour-blind colours,
// P or Pause), and what it draws over the machine's picture. Part of the
// window backend; only its .cpp sees SDL.
#pragma once

#include "display.h"
#include "gamepads.h"
#include "input_mapper.h"
#include "menu.h"
#include "overlay.h"
#include "settings.h"
#include "window.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

union SDL_Event;

namespace pc {

// Where SDL keeps a program's settings here (for cellduel.ini when neither
// XDG_CONFIG_HOME nor HOME is set), with a trailing separator; empty if none.
std::string sdl_settings_directory();

class WindowUi {
  public:
    explicit WindowUi(const UiOptions& options);
    ~WindowUi();
    WindowUi(const WindowUi&) = delete;
    WindowUi& operator=(const WindowUi&) = delete;

    // Opens the game controller subsystem and the pads already there.
    void start();

    // Handles an event if it is the UI's: keys (all but F11 and F12), pads.
    // Returns false for the events the window itself deals with.
    // `at_title`: the title waits (F1 opens the key test only there).
    bool handle(const SDL_Event& event, bool at_title, bool playing);
    // The window lost the keyboard (or a game ended): every key and pad is let go.
    void focus_lost();

    // The keyboard bytes for the hand-off that comes now (see InputMapper),
    // for the game as `view` shows it.
    std::vector<uint8_t> take(bool frame_start, const GameView& view);

    // The title menu: open (its keys reach no player), a choice for the
    // runner (1: the computer at `level` plays player 2, 2: watch the computer
    // play itself; 0: none), taken once; a quit asked for.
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
    // An attract demo plays: labelled as one.
    void set_attract(bool attract) { attract_ = attract; }

    bool paused() const { return paused_; }
    void set_paused(bool paused) { paused_ = paused; }
    bool key_test() const { return key_test_; }

    // The players' colours as the window shows them now (colour blind or not).
    std::array<uint32_t, 2> colours() const {
        return {cellduel::window::player_colour(0, colour_blind_),
                cellduel::window::player_colour(1, colour_blind_)};
    }
    // The DAC as the window shows it (calm, colour blind).
    void shown_dac(const uint8_t* dac, uint8_t* shown) const;
    // A short note over the picture (a screenshot saved, and where), for a
    // few seconds.
    void set_note(const std::vector<std::string>& lines, int seconds = 3);
    // True while a note shows, and once more when it has just gone (the
    // picture is then drawn again without it).
    bool note_due();
    // Whether anything is drawn over the picture now.
    bool overlays(const GameView& view) const;
    // Draws the overlays over a 320 x 200 picture of 0x..RRGGBB pixels.
    void draw_overlays(uint32_t* picture, const GameView& view) const;
    // The key test screen, 320 x 200.
    cellduel::window::RgbPicture key_test_picture() const;

  private:
    struct Pad;
    void window_key(int scancode, bool& handled);
    bool menu_key(int scancode);
    bool remapped() const {
        for (const auto& side : remapped_)
            for (const std::string& line : side)
                if (!line.empty()) return true;
        return false;
    }
    void pad_added(int device);
    void pad_removed(int32_t id);

    UiOptions options_;
    cellduel::window::InputMapper mapper_;
    cellduel::window::PadPlayers players_;
    std::map<int32_t, std::unique_ptr<Pad>> pads_;
    bool started_ = false;
    bool rings_, tallies_, calm_, colour_blind_;
    bool paused_ = false;
    bool key_test_ = false;
    cellduel::window::TitleMenu menu_;
    // The title's controls as remapped: [player][line] (move, step, use), the
    // keys' names where they differ from the picture's; empty where not.
    std::string remapped_[2][3];
    int network_player_ = 0; // a network game's side (UiOptions::network_player)
    int space_ = 0;          // the menu's Space: 1 down next, 2 up next
    std::pair<int, int> title_choice_{0, 0};
    bool quit_asked_ = false;
    bool attract_ = false;
    std::vector<cellduel::window::PhysicalKey> swallowed_;
    std::vector<std::string> note_;
    std::chrono::steady_clock::time_point note_until_{};
};

} // namespace pc
