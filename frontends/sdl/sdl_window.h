// The SDL window (window.h's Window), its parts in files of their own by job:
// sdl_backend.cpp the syncs and the event loops (play, pause, the title's
// idle wait, the result screens, the window's own keys), sdl_video.cpp
// finding a display and the way to draw, sdl_drawing.cpp turning the screen
// through the DAC into the window's picture (a renderer's texture, or our own
// scaler into the window's surface); the clock, the pace, the status line's
// font and screenshots have files of their own, without SDL.
#pragma once

#include "pacer.h"
#include "screenshot.h"
#include "sdl_setup.h"
#include "sdl_ui.h"
#include "status_line.h"
#include "test_report.h"
#include "tick_clock.h"
#include "window.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pc {

using Clock = std::chrono::steady_clock;

// How long an idle poll (the title's wait) sleeps at most. Key presses and
// window events end the sleep at once; only Ctrl+C waits out the rest.
inline constexpr int kIdleWaitMs = 50;

// Where the 320 x 200 screen lands in an output of `out_w` x `out_h` pixels:
// whole numbers of output pixels per game pixel (see display.h), centred; with
// `extra_rows` (a status line, in game pixels of the picture's width) the
// picture is placed in the height that its line leaves free at the same scale.
SDL_Rect place_picture(int out_w, int out_h, bool aspect, int extra_rows = 0);
// The status line's place: right below the picture, as wide.
SDL_Rect place_status(const SDL_Rect& picture);
// first[s] = the first of `out` output pixels whose centre falls in source
// pixel s of `in` (nearest neighbour), first[in] = out.
void map_nearest(int in, int out, int* first);

class SdlWindow final : public Window {
  public:
    ~SdlWindow() override {
        if (window_) close_video();
    }

    bool start(const WindowConfig& config, std::string& error);

    uint32_t tick_count() override;

    void sync(const Machine& machine, SyncPoint point, std::vector<uint8_t>& bytes) override;

    void close(const Machine& machine) override;

    bool quit_requested() const override { return quit_; }
    int take_title_choice(int& level) override { return ui_->take_title_choice(level); }
    void set_attract(bool attract) override {
        ui_->set_attract(attract);
        if (!attract) ui_->swallow_held_keys();
        redraw_ = true;
    }

    void set_status(const std::string& line) override;

    void set_fps(int fps) override;

    void set_view(const GameView& view) override;

    // The text screen with the result and our line, until Space (true: play
    // again) or Esc, the window closed or a stop signal (false). The window
    // closes unless the game is played again.
    bool result_screen(const Machine& machine) override;

    bool result_screen(const Machine& machine, cellduel::window::ResultView& view,
                       const std::function<std::string()>& next_opponent) override;

    void show_result(const Machine& machine, cellduel::window::ResultView& view) override;

  private:
    // A result screen, drawn by `picture`, until Space (true: play again) or
    // Esc, the window closed or a stop signal (false: the window closes). O
    // calls `on_o` (when there is one) and draws the screen again.
    bool wait_on_result(const Machine& machine,
                        const std::function<cellduel::window::RgbPicture()>& picture,
                        const std::function<void()>& on_o, bool over_a_demo = false);

    // Window rows per game row at `scale`.
    int rows_per_row(int scale) const {
        return config_.aspect ? cellduel::window::aspect_rows(scale) : scale;
    }

    // The keyboard bytes of this hand-off, through the player's settings.
    void deliver_keys(bool frame_start);

    // Paused: the picture stays with "Paused" over it and the clock stands
    // still until P (or Pause) again, or the window closes.
    void pause();

    // For the tests: the window's X id, once it is shown.
    void report_window();

    // For the tests: what the window has just drawn, when that is something new.
    void report_showing(const char* what);

    // For the tests: a frame begins, and the picture before it has been shown.
    void report_frame();

    // For the tests: a key went down or up (repeats are not reported).
    static void report_key(const SDL_Event& event);

    // The same once the window has drawn what it shows after the key (the
    // key test's lamps), which it then does at once.
    void report_key_after_drawing(const SDL_Event& event);

    void idle();

    // The machine has set mode 0x13: the window appears, black until the first present.
    void show_window();

    int status_rows() const { return config_.status_line ? kStatusRows : 0; }

    // The status line in status_pixels_.
    void draw_status_text();

    // The window's size in window coordinates: the largest whole multiple of the
    // picture that fits in 80 % of the desktop, 3 when the desktop is not known
    // (with --aspect: pixels `scale` wide and rows_per_row(scale) tall).
    void default_size(int& width, int& height) const;

    bool open_video(std::string& error);

    // Picks how pictures reach the window. With a GPU: an SDL renderer and a
    // streaming texture. Without one (no device, or OpenGL emulated on the
    // CPU): our own scaler writes into the window's surface and hands over
    // only the rows that changed, several times cheaper than any renderer
    // there. SDL_RENDER_DRIVER in the environment forces that SDL renderer.
    bool choose_drawing();

    // The window's surface when it holds 32-bit 0x..RRGGBB pixels (what the
    // surface path writes), otherwise null.
    SDL_Surface* window_surface();

    bool create_texture();

    // True for the X server's word that our window has been destroyed.
    bool window_destroyed(const SDL_Event& event) const;

    // The window's own title again, once a screenshot's has been there a while.
    void restore_caption();

    void close_video();

    // Shows the screen as it is now (the pending picture with everything drawn
    // on it since), in its time slot.
    void show();

    // Draws what is to be seen now: the picture (with the overlays), or the key test.
    void show_now();

    // Waits for this picture's slot (pacer.h).
    void pace() { pacer_.wait(config_.fps); }

    bool screen_changed() const;

    // Brings picture_ up to date with the screen and the DAC, noting in
    // changed_ the columns of each row whose colour changed. False when no
    // pixel's colour changed (a DAC entry that no pixel uses, say).
    bool convert();

    void render();

    bool render_with_renderer();

    // Scales the changed rows into the window surface and hands over just
    // those (all of it, on black, after a resize or an expose).
    bool render_to_surface();

    // The status line scaled into the surface below the picture; its rectangle.
    SDL_Rect draw_status(SDL_Surface* surface);

    // Columns lo..hi of screen row y, scaled into the surface.
    void draw_row(SDL_Surface* surface, int y, int lo, int hi);

    // Shows a picture of the window's own (the result screen), whole-number
    // scaled and centred on black.
    void show_rgb(const cellduel::window::RgbPicture& picture);

    // Handles what has queued up; true when there was anything.
    bool pump_events();

    const uint32_t* shown_picture() const { return showing_ui_ ? composed_ : picture_; }

    void handle(const SDL_Event& event);

    void toggle_fullscreen();

    // Saves what the window shows as the next free cellduel-NNNN.png.
    void save_screenshot();

    // Columns lo..hi of a row whose colour changed since it was last drawn.
    struct Span {
        int16_t lo = kScreenWidth, hi = -1;
    };

    WindowConfig config_;
    Clock::time_point started_;
    uint64_t start_ticks_ = 0;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr; // the GPU path (or a forced SDL renderer)
    SDL_Texture* texture_ = nullptr;
    bool texture_stale_ = true;
    SDL_Surface* surface_ = nullptr; // the surface path: the window's own pixels
    int surface_w_ = 0, surface_h_ = 0;
    SDL_Rect dest_{};                         // where the surface path last placed the picture
    int first_column_[kScreenWidth + 1] = {}; // nearest-neighbour maps for dest_
    int first_row_[kScreenHeight + 1] = {};

    // The screen, DAC and pixel mask as last converted: what the window shows.
    uint8_t shown_screen_[kScreenBytes] = {};
    uint8_t shown_dac_[kDacBytes] = {};
    uint8_t shown_mask_ = 0xFF;
    bool converted_ = false;
    uint32_t picture_[kScreenBytes] = {};        // the same in 0xAARRGGBB
    uint32_t composed_[kScreenBytes] = {};       // picture_ with the overlays, or the key test
    uint32_t composed_shown_[kScreenBytes] = {}; // what the window last got of composed_
    bool showing_ui_ = false;                    // the window shows composed_
    Span changed_[kScreenHeight];                // what changed in picture_ since it was last drawn

    std::string status_; // the status line's text, and its pixels
    uint32_t status_pixels_[kStatusWidth * kStatusHeight] = {};
    bool status_stale_ = true;
    SDL_Texture* status_texture_ = nullptr;

    bool pending_ = false; // a presented picture waits to be shown
    bool redraw_ = false;  // the window needs all of its picture drawn again
    Pacer pacer_;          // the pictures' slots

    bool quit_ = false;
    bool shown_mode_ = false; // the machine's mode 0x13 has been seen
    std::unique_ptr<WindowUi> ui_;
    GameView view_;
    bool window_gone_ = false; // destroyed by another X client
    bool captioned_ = false;   // the title bar names a screenshot until caption_until_
    Clock::time_point caption_until_{};
    Clock::duration paused_for_{};
    int next_screenshot_ = 1;
    const char* showing_ = "";              // what the test report last said the window shows
    uint64_t frames_ = 0;                   // frames begun since the window last appeared
    std::vector<SDL_Event> keys_to_report_; // seen, reported once drawn after

    // During a sync: the machine shown and where key bytes go.
    const Machine* machine_ = nullptr;
    std::vector<uint8_t>* bytes_ = nullptr;
};

} // namespace pc
