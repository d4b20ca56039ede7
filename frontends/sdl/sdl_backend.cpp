// The window backend's syncs and event loops: shows screen memory through the
// DAC in an SDL window (sdl_drawing.cpp), hands the player layer's keyboard
// bytes to the runner, and keeps the BIOS tick count (tick_clock.h). SDL is
// seen only here, in the other sdl_* files and sdl_window.h.
//
// What the window shows follows the game's hand-offs, which the window
// runner passes on as syncs. A present leaves its picture pending; the game
// then draws its bars, markers and time onto the screen and cycles colours in
// the DAC. The picture is shown, with all of that, at the next sync: the next
// present, the start of the next frame or the title's idle poll. So each
// present's picture reaches the window once, each in its own slot of 1/fps
// seconds, and a detonation's eight discs are eight pictures.
#include "sdl_window.h"

#include "data_files.h"
#include "pacer.h"
#include "png_file.h"
#include "screenshot.h"
#include "sdl_setup.h"
#include "sdl_ui.h"
#include "status_line.h"
#include "test_report.h"
#include "tick_clock.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace pc {

bool SdlWindow::start(const WindowConfig& config, std::string& error) {
    config_ = config;
    ui_ = std::make_unique<WindowUi>(config.ui);
    config_.ui.warnings.clear(); // shown once, by the first UI
    started_ = Clock::now();
    start_ticks_ = ticks_since_midnight();
    quit_ = false;
    return open_video(error);
}

uint32_t SdlWindow::tick_count() {
    // The clock stands still while the game is paused.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - started_ - paused_for_);
    return static_cast<uint32_t>(start_ticks_ + ticks_in(static_cast<uint64_t>(elapsed.count())));
}

void SdlWindow::sync(const Machine& machine, SyncPoint point, std::vector<uint8_t>& bytes) {
    machine_ = &machine;
    bytes_ = &bytes;
    if (machine.video_mode == 0x13 && !shown_mode_) show_window();
    switch (point) {
    case SyncPoint::present_begin:
    case SyncPoint::frame_start:
        if (pending_) show();
        pump_events();
        if (point == SyncPoint::frame_start && view_.playing) report_frame();
        if (point == SyncPoint::frame_start && ui_->paused()) pause();
        deliver_keys(point == SyncPoint::frame_start);
        break;
    case SyncPoint::present_end:
        pending_ = true;
        break;
    case SyncPoint::idle:
        idle();
        deliver_keys(true);
        break;
    }
    machine_ = nullptr;
    bytes_ = nullptr;
}

void SdlWindow::close(const Machine& machine) {
    machine_ = &machine;
    if (pending_) show();
    machine_ = nullptr;
    if (window_) close_video();
}

void SdlWindow::set_status(const std::string& line) {
    if (line == status_) return;
    status_ = line;
    draw_status_text();
    if (window_ && shown_mode_ && converted_) render();
}

void SdlWindow::set_fps(int fps) {
    if (fps == config_.fps) return;
    config_.fps = fps;
    pacer_.restart(); // the next picture starts the count afresh
}

void SdlWindow::set_view(const GameView& view) {
    const bool was_playing = view_.playing;
    view_ = view;
    if (was_playing && !view.playing) ui_->set_paused(false);
}

// The text screen with the result and our line, until Space (true: play
// again) or Esc, the window closed or a stop signal (false). The window
// closes unless the game is played again.
bool SdlWindow::result_screen(const Machine& machine) {
    const cellduel::window::RgbPicture text = cellduel::window::render_text_screen(
        machine.text_screen, 3, "Space plays again, Esc quits.");
    return wait_on_result(
        machine, [&] { return text; }, nullptr);
}

bool SdlWindow::result_screen(const Machine& machine, cellduel::window::ResultView& view,
                              const std::function<std::string()>& next_opponent) {
    uint8_t shown[kDacBytes];
    auto picture = [&] {
        ui_->shown_dac(view.dac, shown);
        return cellduel::window::render_result(view, ui_->colours().data(), shown);
    };
    return wait_on_result(machine, picture, [&] { view.opponent = next_opponent(); });
}

void SdlWindow::show_result(const Machine& machine, cellduel::window::ResultView& view) {
    uint8_t shown[kDacBytes];
    auto picture = [&] {
        ui_->shown_dac(view.dac, shown);
        return cellduel::window::render_result(view, ui_->colours().data(), shown);
    };
    wait_on_result(machine, picture, nullptr, true);
}

// A result screen, drawn by `picture`, until Space (true: play again) or
// Esc, the window closed or a stop signal (false: the window closes). O
// calls `on_o` (when there is one) and draws the screen again.
bool SdlWindow::wait_on_result(const Machine& machine,
                               const std::function<cellduel::window::RgbPicture()>& picture,
                               const std::function<void()>& on_o, bool over_a_demo) {
    if (over_a_demo && (!window_ || quit_ || stop_signalled())) return false;
    if (!window_ || quit_ || stop_signalled()) {
        close(machine);
        return false;
    }
    ui_->focus_lost(); // keys held at the end are not held in the next game
    ui_->take(false, view_);
    cellduel::window::RgbPicture text = picture();
    bool again = false, done = false;
    show_rgb(text);
    report_showing("result");
    while (!done && !quit_ && !stop_signalled()) {
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, kIdleWaitMs)) continue;
        switch (event.type) {
        case SDL_QUIT:
            done = true;
            quit_ = quit_ || over_a_demo; // the viewer quits then too
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                done = true;
                quit_ = quit_ || over_a_demo;
            }
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                ui_->focus_lost();
                test_report("focus out");
            }
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) test_report("focus in");
            show_rgb(text); // resized, exposed: drawn again
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
            ui_->handle(event, false, false); // pads come and go here too
            ui_->take(false, view_);
            break;
        case SDL_KEYUP:
            report_key(event);
            break;
        case SDL_KEYDOWN:
            if (event.key.repeat) break;
            report_key(event);
            if (event.key.keysym.scancode == SDL_SCANCODE_SPACE) again = done = true;
            if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) done = true;
            if (event.key.keysym.scancode == SDL_SCANCODE_F11) toggle_fullscreen();
            if (event.key.keysym.scancode == SDL_SCANCODE_O && on_o) {
                on_o();
                text = picture();
            }
            if (event.key.keysym.scancode == SDL_SCANCODE_C && over_a_demo) done = true;
            show_rgb(text);
            break;
        default:
            break;
        }
    }
    if (over_a_demo) {
        // Back to the demo: its picture is drawn again at the next sync.
        converted_ = false;
        redraw_ = true;
        return true;
    }
    if (!again) {
        close(machine);
        return false;
    }
    // The next game starts as a fresh run would: its title, a new start tick.
    shown_mode_ = false;
    converted_ = false;
    redraw_ = true;
    return true;
}

// The keyboard bytes of this hand-off, through the player's settings.
void SdlWindow::deliver_keys(bool frame_start) {
    const std::vector<uint8_t> keys = ui_->take(frame_start, view_);
    if (bytes_) bytes_->insert(bytes_->end(), keys.begin(), keys.end());
}

// Paused: the picture stays with "Paused" over it and the clock stands
// still until P (or Pause) again, or the window closes.
void SdlWindow::pause() {
    const auto began = Clock::now();
    show_now();
    test_report("paused");
    while (ui_->paused() && !quit_ && !stop_signalled()) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, kIdleWaitMs)) handle(event);
        pump_events();
        show_now();
    }
    ui_->set_paused(false);
    paused_for_ += Clock::now() - began;
    pacer_.restart();
    show_now();
    test_report("going");
}

// For the tests: the window's X id, once it is shown.
void SdlWindow::report_window() {
    if (!test_report_wanted()) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    unsigned long id = 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11)
        id = static_cast<unsigned long>(info.info.x11.window);
#endif
    test_report("window %lu", id);
}

// For the tests: what the window has just drawn, when that is something new.
void SdlWindow::report_showing(const char* what) {
    if (std::strcmp(what, showing_) == 0) return;
    showing_ = what;
    test_report("showing %s", what);
}

// For the tests: a frame begins, and the picture before it has been shown.
void SdlWindow::report_frame() {
    ++frames_;
    test_report("frame %llu %d,%d %d,%d", static_cast<unsigned long long>(frames_),
                view_.cursor_x[0], view_.cursor_y[0], view_.cursor_x[1], view_.cursor_y[1]);
}

// For the tests: a key went down or up (repeats are not reported).
void SdlWindow::report_key(const SDL_Event& event) {
    if (event.key.repeat) return;
    test_report("key %s %s", event.type == SDL_KEYDOWN ? "down" : "up",
                SDL_GetScancodeName(event.key.keysym.scancode));
}

// The same once the window has drawn what it shows after the key (the
// key test's lamps), which it then does at once.
void SdlWindow::report_key_after_drawing(const SDL_Event& event) {
    if (event.key.repeat || !test_report_wanted()) return;
    keys_to_report_.push_back(event);
    redraw_ = true;
}

void SdlWindow::idle() {
    if (!window_) {
        SDL_Delay(kIdleWaitMs);
        return;
    }
    // A DAC or screen change without a present shows while idling too.
    const bool note = ui_->note_due(); // shown, or just gone: drawn again
    if (note) redraw_ = true;
    restore_caption();
    if (pending_ || screen_changed() || ui_->key_test() || showing_ui_ || note || redraw_) show();
    if (!pump_events()) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, kIdleWaitMs)) {
            handle(event);
            pump_events();
        }
    }
}

// The status line in status_pixels_.
void SdlWindow::draw_status_text() {
    draw_status_line(status_, status_pixels_);
    status_stale_ = true;
}

// Shows the screen as it is now (the pending picture with everything drawn
// on it since), in its time slot.
void SdlWindow::show() {
    pending_ = false;
    if (!window_) return;
    pace();
    show_now();
}

// Draws what is to be seen now: the picture (with the overlays), or the key test.
void SdlWindow::show_now() {
    if (!window_) return;
    const bool changed = convert();
    const bool note = ui_->note_due();
    restore_caption();
    if (changed || redraw_ || note || ui_->key_test() || showing_ui_ || ui_->overlays(view_))
        render();
    report_showing(ui_->key_test() ? "keys" : view_.playing ? "play" : "title");
}

// Handles what has queued up; true when there was anything.
bool SdlWindow::pump_events() {
    if (!window_) return false;
    bool any = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handle(event);
        any = true;
    }
    if (redraw_ && window_) render();
    return any;
}

void SdlWindow::handle(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) report_key_after_drawing(event);
    const bool at_title = machine_ && machine_->video_mode == 0x13 && !view_.playing;
    // Esc at the title quits, as closing the window does (in fullscreen
    // there is no close button); the key test takes it for itself.
    if (event.type == SDL_KEYDOWN && !event.key.repeat &&
        event.key.keysym.scancode == SDL_SCANCODE_ESCAPE && at_title && !ui_->key_test() &&
        !ui_->menu_open()) {
        quit_ = true;
        return;
    }
    if (ui_->handle(event, at_title, view_.playing)) {
        if (ui_->quit_asked()) quit_ = true;
        if (event.type == SDL_KEYDOWN) {
            converted_ = false; // a window key may have changed the colours
            redraw_ = true;
        }
        return;
    }
    switch (event.type) {
    case SDL_QUIT:
        quit_ = true;
        break;
    case SDL_SYSWMEVENT:
        if (window_destroyed(event)) {
            // Gone from the X server: the game ends as when the window is
            // closed, and nothing more is asked of the window that was.
            window_gone_ = true;
            quit_ = true;
        }
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            ui_->focus_lost();
            test_report("focus out");
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            test_report("focus in");
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            redraw_ = true;
            break;
        default:
            break;
        }
        break;
    case SDL_RENDER_TARGETS_RESET:
        redraw_ = true;
        break;
    case SDL_RENDER_DEVICE_RESET: // the texture went with the device
        if (renderer_) create_texture();
        redraw_ = true;
        break;
    case SDL_KEYDOWN: // F11 and F12: what the UI leaves to the window
        if (!event.key.repeat) {
            if (event.key.keysym.scancode == SDL_SCANCODE_F11)
                toggle_fullscreen();
            else if (event.key.keysym.scancode == SDL_SCANCODE_F12)
                save_screenshot();
        }
        break;
    default:
        break;
    }
}

void SdlWindow::toggle_fullscreen() {
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        std::fprintf(stderr, "cellduel: cannot switch fullscreen: %s\n", SDL_GetError());
        return;
    }
    SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
    redraw_ = true;
}

// Saves what the window shows as the next free cellduel-NNNN.png.
void SdlWindow::save_screenshot() {
    if (!converted_) convert();
    std::string name;
    if (!save_screenshot_file(shown_screen_, shown_dac_, shown_mask_, next_screenshot_, name))
        return;
    test_report("saved %s", name.c_str());
    // Where it went, briefly over the picture (never in the picture saved).
    char* cwd = ::getcwd(nullptr, 0);
    std::string dir = cwd && *cwd ? std::string(cwd) : std::string(".");
    std::free(cwd);
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) {
        // Fullscreen has no title bar: a note over the picture.
        if (dir.size() > 36) dir.replace(0, dir.size() - 33, "...");
        ui_->set_note({"Saved " + name + " in", dir});
        redraw_ = true;
    } else {
        SDL_SetWindowTitle(window_, ("cellduel: saved " + name + " in " + dir).c_str());
        caption_until_ = Clock::now() + std::chrono::seconds(3);
        captioned_ = true;
    }
}

std::unique_ptr<Window> open_window(const WindowConfig& config, std::string& error) {
    auto window = std::make_unique<SdlWindow>();
    if (!window->start(config, error)) return nullptr;
    return window;
}

} // namespace pc
