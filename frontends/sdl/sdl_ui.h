// The window's own part of play, on SDL: the player's settings applied to
// keys and gamepads before their bytes reach the game, the window's keys
// (F1 key test, F2 rings, F3 counts, F4 calm colours, F5 colour-blind colours,
// P or Pause), and what it draws over the machine's picture. Part of the
// window backend; only its .cpp sees SDL.
#pragma once

#include "display.h"
#include "gamepads.h"
#include "input_mapper.h"
#include "overlay.h"
#include "settings.h"
#include "window.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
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
    void set_note(const std::vector<std::string>& lines);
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
    std::vector<std::string> note_;
    std::chrono::steady_clock::time_point note_until_{};
};

} // namespace pc
