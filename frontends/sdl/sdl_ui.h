// The window's own part of play, on SDL: the player's settings applied to
// keys and gamepads before their bytes reach the game, the window's keys
// (F1 key test, F2 rings, F3 counts, F4 calm colours, F5 colour-blind colours,
// P or Pause), and what it draws over the machine's picture. Part of the
// window backend; only its .cpp sees SDL.
#pragma once

#include "player_layer.h"
#include "window.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;
struct _SDL_GameController;
typedef struct _SDL_GameController SDL_GameController;

namespace pc {

// Where SDL keeps a program's settings here (for cellduel.ini when neither
// XDG_CONFIG_HOME nor HOME is set), with a trailing separator; empty if none.
std::string sdl_settings_directory();

// The player layer (player/player_layer.h) on SDL's events: keys by their
// place, game controllers opened and closed as they come and go.
class WindowUi {
  public:
    explicit WindowUi(const UiOptions& options);
    ~WindowUi();
    WindowUi(const WindowUi&) = delete;
    WindowUi& operator=(const WindowUi&) = delete;

    // Opens the game controller subsystem and the pads already there.
    void start();

    // Handles an event if it is the player layer's: keys (all but F11 and
    // F12), pads. Returns false for the events the window itself deals with.
    // `at_title`: the title waits (F1 opens the key test only there).
    bool handle(const SDL_Event& event, bool at_title, bool playing);
    // The window lost the keyboard (or a game ended): every key and pad is let go.
    void focus_lost() { player_.focus_lost(); }

    // The keyboard bytes for the hand-off that comes now, for the game as
    // `view` shows it.
    std::vector<uint8_t> take(bool frame_start, const GameView& view) {
        return player_.take(frame_start, view);
    }

    bool paused() const { return player_.paused(); }
    void set_paused(bool paused) { player_.set_paused(paused); }
    bool key_test() const { return player_.key_test(); }
    // The title menu, its choice for the runner and a quit asked for; the
    // keys that ended an attract demo, and its label (see PlayerLayer).
    bool menu_open() const { return player_.menu_open(); }
    int take_title_choice(int& level) { return player_.take_title_choice(level); }
    bool quit_asked() const { return player_.quit_asked(); }
    void swallow_held_keys() { player_.swallow_held_keys(); }
    void set_attract(bool attract) { player_.set_attract(attract); }
    // The players' colours as the window shows them now (colour blind or not).
    std::array<uint32_t, 2> colours() const { return player_.colours(); }
    // The DAC as the window shows it (calm, colour blind).
    void shown_dac(const uint8_t* dac, uint8_t* shown) const { player_.shown_dac(dac, shown); }
    // A short note over the picture (a screenshot saved, and where), for a
    // few seconds; true while it shows, and once more when it has just gone.
    void set_note(const std::vector<std::string>& lines, int seconds = 3) {
        player_.set_note(lines, seconds);
    }
    bool note_due() { return player_.note_due(); }
    // Whether anything is drawn over the picture now, and drawing it over a
    // 320 x 200 picture of 0x..RRGGBB pixels.
    bool overlays(const GameView& view) const { return player_.overlays(view); }
    void draw_overlays(uint32_t* picture, const GameView& view) const {
        player_.draw_overlays(picture, view);
    }
    // The key test screen, 320 x 200.
    cellduel::window::RgbPicture key_test_picture() const { return player_.key_test_picture(); }

  private:
    void pad_added(int device);
    void pad_removed(int32_t id);

    UiOptions options_;
    cellduel::window::PlayerLayer player_;
    std::map<int32_t, SDL_GameController*> pads_;
    bool started_ = false;
};

} // namespace pc
