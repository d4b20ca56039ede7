// The window backend: shows screen memory through the DAC in an SDL window,
// turns key events into the bytes of a PC keyboard (scan code set 1) and keeps
// the BIOS tick count from a monotonic clock. The only file that sees SDL.
//
// What the window shows follows the game's hand-offs, which the window
// runner passes on as syncs. A present leaves its picture pending; the game
// then draws its bars, markers and time onto the screen and cycles colours in
// the DAC. The picture is shown, with all of that, at the next sync: the next
// present, the start of the next frame or the title's idle poll. So each
// present's picture reaches the window once, each in its own slot of 1/fps
// seconds, and a detonation's eight discs are eight pictures.
#include "window.h"

#include "data_files.h"
#include "png_file.h"
#include "sdl_ui.h"
#include "test_report.h"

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
namespace {

using Clock = std::chrono::steady_clock;

// How long an idle poll (the title's wait) sleeps at most. Key presses and
// window events end the sleep at once; only Ctrl+C waits out the rest.
constexpr int kIdleWaitMs = 50;

// floor(ns * 1,193,182 / (65,536 * 10^9)) without 128-bit arithmetic. With
// ns = s * 10^9 + r: ns * 1,193,182 = n * 10^9 + b, where
// n = s * 1,193,182 + floor(r * 1,193,182 / 10^9) and 0 <= b < 10^9; the
// divisor is a multiple of 10^9, so b never changes the quotient, which is
// floor(n / 65,536).
uint64_t ticks_in(uint64_t ns) {
    constexpr uint64_t kBillion = 1'000'000'000;
    const uint64_t n = ns / kBillion * 1193182 + ns % kBillion * 1193182 / kBillion;
    return n / 65536;
}

// The BIOS count at start-up: ticks since local midnight.
uint64_t ticks_since_midnight() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    const auto since_epoch = now.time_since_epoch();
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
    const uint64_t fraction_ns = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - whole).count());
    const uint64_t seconds =
        static_cast<uint64_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    return ticks_in(seconds * 1'000'000'000 + fraction_ns % 1'000'000'000);
}

// The window's icon: our own picture, found where the pictures are. A missing
// icon only leaves the desktop's default one.
void set_window_icon(SDL_Window* window, const std::string& data_dir) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const std::string path = find_data_file(data_dir, "cellduel.png");
    if (!png_image_begin_read_from_file(&image, path.c_str())) return;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (image.width > 1024 || image.height > 1024 ||
        !png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return;
    }
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height), 32,
        static_cast<int>(PNG_IMAGE_ROW_STRIDE(image)), SDL_PIXELFORMAT_RGBA32);
    if (icon) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
}

bool video_driver_forced() {
    const char* forced = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return forced && *forced;
}

// False when there is plainly nowhere to show a window: no X or Wayland
// display and no console graphics device (Linux), as in an ssh session. SDL
// would otherwise probe every driver, and a Wayland probe prints its own
// complaint, before it failed.
bool display_in_sight() {
#ifdef __linux__
    if (video_driver_forced()) return true;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = SDL_getenv(name);
        if (value && *value) return true;
    }
    struct stat info;
    return ::stat("/dev/dri", &info) == 0;
#else
    return true;
#endif
}

// An X error is reported to a handler that, by default, ends the program with
// status 1. When the window closes, the server may still answer a request for
// a window that is already gone (BadWindow), and closing would then fail; the
// window's own calls check their results. So X errors are let pass. SDL loads
// the X library itself, and its handler passes errors on to the one it found
// installed: ours, set in the same library (kept loaded) before each start.
int let_x_error_pass(void*, void*) {
    return 0;
}

void keep_x_errors_from_ending_the_program() {
    static void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (!x11) return;
    using ErrorHandler = int (*)(void*, void*);
    using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
    if (auto set = reinterpret_cast<SetErrorHandler>(::dlsym(x11, "XSetErrorHandler")))
        set(let_x_error_pass);
}

// The X display named in DISPLAY when it is the only one in sight (no Wayland
// display, no driver chosen by hand), else null.
const char* x_display_only() {
    if (video_driver_forced()) return nullptr;
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    const char* display = SDL_getenv("DISPLAY");
    return display && *display && !(wayland && *wayland) ? display : nullptr;
}

// True when the machine shows no graphics device at all (Linux: no DRM
// node, no NVIDIA device), so that OpenGL could only be emulated on the CPU.
bool no_graphics_device() {
#ifdef __linux__
    struct stat info;
    for (const char* path : {"/dev/dri", "/dev/nvidia0", "/dev/nvidiactl"})
        if (::stat(path, &info) == 0) return false;
    return true;
#else
    return false;
#endif
}

// True when `renderer` draws through OpenGL emulated on the CPU (Mesa's
// llvmpipe, softpipe or swrast, as on a virtual X server).
bool renders_through_cpu_opengl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get_string ? get_string(kGlRenderer) : nullptr;
    if (!name) return false;
    const char* text = reinterpret_cast<const char*>(name);
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(text, soft)) return true;
    return false;
}

// The status line below the picture (a network game's): 80 columns of the 8 x 8
// font at half the picture's pixel size, so it takes 8 of the picture's rows.
constexpr int kStatusWidth = 2 * kScreenWidth, kStatusHeight = 16;
constexpr int kStatusRows = kStatusHeight / 2;

// Where the 320 x 200 screen lands in an output of `out_w` x `out_h` pixels:
// whole numbers of output pixels per game pixel (see display.h), centred; with
// `extra_rows` (a status line, in game pixels of the picture's width) the
// picture is placed in the height that its line leaves free at the same scale.
SDL_Rect place_picture(int out_w, int out_h, bool aspect, int extra_rows = 0) {
    cellduel::window::Placement p = cellduel::window::place_picture(out_w, out_h, aspect);
    while (extra_rows > 0 && p.sx > 1 && p.h + extra_rows * p.sx > out_h)
        p = cellduel::window::place_picture(kScreenWidth * (p.sx - 1), out_h, aspect);
    p.x = (out_w - p.w) / 2;
    p.y = (out_h - p.h - extra_rows * p.sx) / 2;
    return SDL_Rect{p.x, p.y, p.w, p.h};
}

// The status line's place: right below the picture, as wide.
SDL_Rect place_status(const SDL_Rect& picture) {
    return {picture.x, picture.y + picture.h, picture.w, kStatusRows * picture.w / kScreenWidth};
}

// first[s] = the first of `out` output pixels whose centre falls in source
// pixel s of `in` (nearest neighbour), first[in] = out.
void map_nearest(int in, int out, int* first) {
    int i = 0;
    for (int s = 0; s < in; ++s) {
        while (i < out && (2 * i + 1) * in / (2 * out) < s) ++i;
        first[s] = i;
    }
    first[in] = out;
}

class SdlWindow final : public Window {
  public:
    ~SdlWindow() override {
        if (window_) close_video();
    }

    bool start(const WindowConfig& config, std::string& error) {
        config_ = config;
        ui_ = std::make_unique<WindowUi>(config.ui);
        config_.ui.warnings.clear(); // shown once, by the first UI
        started_ = Clock::now();
        start_ticks_ = ticks_since_midnight();
        quit_ = false;
        return open_video(error);
    }

    uint32_t tick_count() override {
        // The clock stands still while the game is paused.
        const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
            Clock::now() - started_ - paused_for_);
        return static_cast<uint32_t>(start_ticks_ +
                                     ticks_in(static_cast<uint64_t>(elapsed.count())));
    }

    void sync(const Machine& machine, SyncPoint point, std::vector<uint8_t>& bytes) override {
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

    void close(const Machine& machine) override {
        machine_ = &machine;
        if (pending_) show();
        machine_ = nullptr;
        if (window_) close_video();
    }

    bool quit_requested() const override { return quit_; }

    int take_title_choice(int& level) override { return ui_->take_title_choice(level); }

    void set_attract(bool attract) override {
        ui_->set_attract(attract);
        if (!attract) ui_->swallow_held_keys();
        redraw_ = true;
    }

    void set_status(const std::string& line) override {
        if (line == status_) return;
        status_ = line;
        draw_status_text();
        if (window_ && shown_mode_ && converted_) render();
    }

    void set_fps(int fps) override {
        if (fps == config_.fps) return;
        config_.fps = fps;
        paced_ = false; // the next picture starts the count afresh
    }

    void set_view(const GameView& view) override {
        const bool was_playing = view_.playing;
        view_ = view;
        if (was_playing && !view.playing) ui_->set_paused(false);
    }

    // The text screen with the result and our line, until Space (true: play
    // again) or Esc, the window closed or a stop signal (false). The window
    // closes unless the game is played again.
    bool result_screen(const Machine& machine) override {
        const cellduel::window::RgbPicture text = cellduel::window::render_text_screen(
            machine.text_screen, 3, "Space plays again, Esc quits.");
        return wait_on_result(
            machine, [&] { return text; }, nullptr);
    }

    bool result_screen(const Machine& machine, cellduel::window::ResultView& view,
                       const std::function<std::string()>& next_opponent) override {
        uint8_t shown[kDacBytes];
        auto picture = [&] {
            ui_->shown_dac(view.dac, shown);
            return cellduel::window::render_result(view, ui_->colours().data(), shown);
        };
        return wait_on_result(machine, picture, [&] { view.opponent = next_opponent(); });
    }

    void show_result(const Machine& machine, cellduel::window::ResultView& view) override {
        uint8_t shown[kDacBytes];
        auto picture = [&] {
            ui_->shown_dac(view.dac, shown);
            return cellduel::window::render_result(view, ui_->colours().data(), shown);
        };
        wait_on_result(machine, picture, nullptr, true);
    }

  private:
    // A result screen, drawn by `picture`, until Space (true: play again) or
    // Esc, the window closed or a stop signal (false: the window closes). O
    // calls `on_o` (when there is one) and draws the screen again.
    bool wait_on_result(const Machine& machine,
                        const std::function<cellduel::window::RgbPicture()>& picture,
                        const std::function<void()>& on_o, bool over_a_demo = false) {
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

    // Window rows per game row at `scale`.
    int rows_per_row(int scale) const {
        return config_.aspect ? cellduel::window::aspect_rows(scale) : scale;
    }

    // The keyboard bytes of this hand-off, through the player's settings.
    void deliver_keys(bool frame_start) {
        const std::vector<uint8_t> keys = ui_->take(frame_start, view_);
        if (bytes_) bytes_->insert(bytes_->end(), keys.begin(), keys.end());
    }

    // Paused: the picture stays with "Paused" over it and the clock stands
    // still until P (or Pause) again, or the window closes.
    void pause() {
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
        paced_ = false;
        show_now();
        test_report("going");
    }

    // For the tests: the window's X id, once it is shown.
    void report_window() {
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
    void report_showing(const char* what) {
        if (std::strcmp(what, showing_) == 0) return;
        showing_ = what;
        test_report("showing %s", what);
    }

    // For the tests: a frame begins, and the picture before it has been shown.
    void report_frame() {
        ++frames_;
        test_report("frame %llu %d,%d %d,%d", static_cast<unsigned long long>(frames_),
                    view_.cursor_x[0], view_.cursor_y[0], view_.cursor_x[1], view_.cursor_y[1]);
    }

    // For the tests: a key went down or up (repeats are not reported).
    static void report_key(const SDL_Event& event) {
        if (event.key.repeat) return;
        test_report("key %s %s", event.type == SDL_KEYDOWN ? "down" : "up",
                    SDL_GetScancodeName(event.key.keysym.scancode));
    }

    // The same once the window has drawn what it shows after the key (the
    // key test's lamps), which it then does at once.
    void report_key_after_drawing(const SDL_Event& event) {
        if (event.key.repeat || !test_report_wanted()) return;
        keys_to_report_.push_back(event);
        redraw_ = true;
    }

    void idle() {
        if (!window_) {
            SDL_Delay(kIdleWaitMs);
            return;
        }
        // A DAC or screen change without a present shows while idling too.
        const bool note = ui_->note_due(); // shown, or just gone: drawn again
        if (note) redraw_ = true;
        restore_caption();
        if (pending_ || screen_changed() || ui_->key_test() || showing_ui_ || note || redraw_)
            show();
        if (!pump_events()) {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, kIdleWaitMs)) {
                handle(event);
                pump_events();
            }
        }
    }

    // The machine has set mode 0x13: the window appears, black until the first present.
    void show_window() {
        shown_mode_ = true;
        if (!window_) {
            std::string error;
            if (!open_video(error)) {
                std::fprintf(stderr, "cellduel: cannot open a window: %s\n", error.c_str());
                quit_ = true;
                return;
            }
        }
        if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN)) SDL_ShowWindow(window_);
        pending_ = false;
        paced_ = false;
        converted_ = false;
        convert();
        render();
        showing_ = "";
        frames_ = 0;
        report_window();
        pump_events();
    }

    int status_rows() const {
        return config_.status_line ? kStatusRows : 0;
    }

    // The status line in status_pixels_: light grey text on black.
    void draw_status_text() {
        std::fill(std::begin(status_pixels_), std::end(status_pixels_), 0xFF000000u);
        const uint8_t* font = rom_font();
        const size_t columns = std::min<size_t>(status_.size(), kStatusWidth / 8 - 1);
        for (size_t c = 0; c < columns; ++c) {
            const uint8_t ch = static_cast<uint8_t>(status_[c]) & 0x7F;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    if (font[ch * 8 + y] & (0x80 >> x))
                        status_pixels_[(y + 4) * kStatusWidth + 4 + static_cast<int>(c) * 8 + x] =
                            0xFFB4B4B4u;
        }
        status_stale_ = true;
    }

    // The window's size in window coordinates: the largest whole multiple of the
    // picture that fits in 80 % of the desktop, 3 when the desktop is not known
    // (with --aspect: pixels `scale` wide and rows_per_row(scale) tall).
    void default_size(int& width, int& height) const {
        int scale = config_.scale;
        if (scale <= 0) {
            scale = 3;
            SDL_Rect bounds{};
            SDL_DisplayMode mode{};
            int w = 0, h = 0;
            if (SDL_GetDisplayUsableBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
                w = bounds.w;
                h = bounds.h;
            } else if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
                w = mode.w;
                h = mode.h;
            }
            if (w > 0) {
                scale = 1;
                while (scale < 16 && kScreenWidth * (scale + 1) <= w * 8 / 10 &&
                       kScreenHeight * rows_per_row(scale + 1) + status_rows() * (scale + 1) <=
                           h * 8 / 10)
                    ++scale;
            }
        }
        width = kScreenWidth * scale;
        height = kScreenHeight * rows_per_row(scale) + status_rows() * scale;
    }

    bool open_video(std::string& error) {
        // Ctrl+C is the runner's business (catch_stop_signals), not SDL's.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0"); // the pace is ours
        // A window surface is plain memory shown by the window system, not a
        // texture of a hidden GPU renderer.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!display_in_sight()) {
            error = "no display: DISPLAY and WAYLAND_DISPLAY are not set";
            return false;
        }
        // With only an X display in sight, only X is tried: a failure then names
        // that display, and no other driver's probe prints its own complaint.
        const char* x_display = x_display_only();
        std::string x_name = x_display ? x_display : "";
        if (x_display) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (x_display || video_driver_forced()) keep_x_errors_from_ending_the_program();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = x_display ? "no X server answers at DISPLAY=" + x_name
                              : std::string(SDL_GetError());
            return false;
        }
        ui_->start();
        // With no display SDL settles for a driver whose windows nobody sees.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!video_driver_forced() && driver &&
            (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            error = "no display found";
            return false;
        }
        int width = 0, height = 0;
        default_size(width, height);
        Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (config_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow("cellduel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, flags);
        if (!window_) {
            error = SDL_GetError();
            close_video();
            return false;
        }
        SDL_SetWindowMinimumSize(window_, kScreenWidth, kScreenHeight + status_rows());
        set_window_icon(window_, config_.data_dir);
        if (!choose_drawing()) {
            error = SDL_GetError();
            close_video();
            return false;
        }
        SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE); // nothing uses it; fewer wake-ups
        // The X events themselves, to see the window destroyed by another client
        // (SDL sends no event of its own for that).
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        SDL_ShowCursor(config_.fullscreen ? SDL_DISABLE : SDL_ENABLE);
        return true;
    }

    // Picks how pictures reach the window. With a GPU: an SDL renderer and a
    // streaming texture. Without one (no device, or OpenGL emulated on the
    // CPU): our own scaler writes into the window's surface and hands over
    // only the rows that changed, several times cheaper than any renderer
    // there. SDL_RENDER_DRIVER in the environment forces that SDL renderer.
    bool choose_drawing() {
        surface_ = nullptr;
        const char* forced = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        if (forced && *forced) {
            renderer_ = SDL_CreateRenderer(window_, -1, 0);
        } else if (!no_graphics_device()) {
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
            if (renderer_ && renders_through_cpu_opengl(renderer_)) {
                SDL_DestroyRenderer(renderer_);
                renderer_ = nullptr;
            }
        }
        if (renderer_) return create_texture();
        if (window_surface()) return true;
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        return renderer_ && create_texture();
    }

    // The window's surface when it holds 32-bit 0x..RRGGBB pixels (what the
    // surface path writes), otherwise null.
    SDL_Surface* window_surface() {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return nullptr;
        const Uint32 format = surface->format->format;
        if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) return nullptr;
        if (surface != surface_ || surface->w != surface_w_ || surface->h != surface_h_) {
            surface_ = surface;
            surface_w_ = surface->w;
            surface_h_ = surface->h;
            redraw_ = true;
        }
        return surface;
    }

    bool create_texture() {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
        if (!texture_) return false;
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        texture_stale_ = true;
        if (status_texture_) SDL_DestroyTexture(status_texture_);
        status_texture_ = nullptr;
        if (config_.status_line) {
            status_texture_ =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  kStatusWidth, kStatusHeight);
            if (!status_texture_) return false;
            SDL_SetTextureScaleMode(status_texture_, SDL_ScaleModeNearest);
            status_stale_ = true;
        }
        return true;
    }

    // True for the X server's word that our window has been destroyed.
    bool window_destroyed(const SDL_Event& event) const {
#if defined(SDL_VIDEO_DRIVER_X11)
        const SDL_SysWMmsg* msg = event.syswm.msg;
        if (!msg || msg->subsystem != SDL_SYSWM_X11 || msg->msg.x11.event.type != DestroyNotify)
            return false;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        return window_ && SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11 &&
               msg->msg.x11.event.xdestroywindow.window == info.info.x11.window;
#else
        (void)event;
        return false;
#endif
    }

    // The window's own title again, once a screenshot's has been there a while.
    void restore_caption() {
        if (!captioned_ || !window_ || Clock::now() < caption_until_) return;
        SDL_SetWindowTitle(window_, "cellduel");
        captioned_ = false;
    }

    void close_video() {
        if (window_gone_) {
            // The X window is gone: SDL's own would wait on requests the server
            // answers with errors. The connection goes with the process.
            window_ = nullptr;
            renderer_ = nullptr;
            texture_ = nullptr;
            status_texture_ = nullptr;
            surface_ = nullptr;
            pending_ = false;
            return;
        }
        if (status_texture_) SDL_DestroyTexture(status_texture_);
        status_texture_ = nullptr;
        ui_ = std::make_unique<WindowUi>(config_.ui); // its pads go with the subsystems
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        surface_ = nullptr;
        window_ = nullptr;
        pending_ = false;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }

    // Shows the screen as it is now (the pending picture with everything drawn
    // on it since), in its time slot.
    void show() {
        pending_ = false;
        if (!window_) return;
        pace();
        show_now();
    }

    // Draws what is to be seen now: the picture (with the overlays), or the key test.
    void show_now() {
        if (!window_) return;
        const bool changed = convert();
        const bool note = ui_->note_due();
        restore_caption();
        if (changed || redraw_ || note || ui_->key_test() || showing_ui_ || ui_->overlays(view_))
            render();
        report_showing(ui_->key_test() ? "keys" : view_.playing ? "play" : "title");
    }

    // Waits for this picture's slot: one slot of 1/fps after the last one. A
    // picture more than a slot late starts the count afresh rather than
    // hurrying the next ones.
    void pace() {
        if (config_.fps <= 0) return;
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::nanoseconds(1'000'000'000 / config_.fps));
        const auto now = Clock::now();
        if (!paced_) {
            deadline_ = now;
            paced_ = true;
            return;
        }
        deadline_ += period;
        if (now > deadline_ + period)
            deadline_ = now;
        else if (now < deadline_)
            std::this_thread::sleep_until(deadline_);
    }

    bool screen_changed() const {
        return !converted_ || machine_->pixel_mask != shown_mask_ ||
               std::memcmp(shown_screen_, machine_->screen, sizeof shown_screen_) != 0 ||
               std::memcmp(shown_dac_, machine_->dac, sizeof shown_dac_) != 0;
    }

    // Brings picture_ up to date with the screen and the DAC, noting in
    // changed_ the columns of each row whose colour changed. False when no
    // pixel's colour changed (a DAC entry that no pixel uses, say).
    bool convert() {
        if (!machine_ || !screen_changed()) return false;
        const bool first = !converted_;
        std::memcpy(shown_screen_, machine_->screen, sizeof shown_screen_);
        std::memcpy(shown_dac_, machine_->dac, sizeof shown_dac_);
        shown_mask_ = machine_->pixel_mask;
        converted_ = true;

        uint8_t shown[kDacBytes], rgb[kDacBytes];
        ui_->shown_dac(shown_dac_, shown); // calm or colour-blind colours, for the eye only
        dac_to_rgb(shown, rgb);
        uint32_t colours[256];
        for (int i = 0; i < 256; ++i)
            colours[i] = 0xFF000000u | uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 |
                         rgb[3 * i + 2];
        bool any = false;
        for (int y = 0; y < kScreenHeight; ++y) {
            const uint8_t* source = shown_screen_ + y * kScreenWidth;
            uint32_t* row = picture_ + y * kScreenWidth;
            int lo = kScreenWidth, hi = -1;
            for (int x = 0; x < kScreenWidth; ++x) {
                const uint32_t colour = colours[source[x] & shown_mask_];
                if (colour != row[x] || first) {
                    row[x] = colour;
                    if (x < lo) lo = x;
                    hi = x;
                }
            }
            if (hi >= 0) {
                changed_[y].lo = std::min<int16_t>(changed_[y].lo, static_cast<int16_t>(lo));
                changed_[y].hi = std::max<int16_t>(changed_[y].hi, static_cast<int16_t>(hi));
                any = true;
            }
        }
        if (any) texture_stale_ = true;
        return any;
    }

    void render() {
        // With the key test or overlays the window shows composed_, drawn whole.
        const bool ui = ui_->key_test() || ui_->overlays(view_);
        if (ui) {
            if (ui_->key_test()) {
                const cellduel::window::RgbPicture keys = ui_->key_test_picture();
                for (int i = 0; i < kScreenBytes; ++i) composed_[i] = 0xFF000000u | keys.pixels[i];
            } else {
                std::memcpy(composed_, picture_, sizeof composed_);
                ui_->draw_overlays(composed_, view_);
            }
        }
        if (ui) {
            // Only the columns that differ from what the window shows are sent.
            if (!showing_ui_) std::memcpy(composed_shown_, picture_, sizeof composed_shown_);
            for (int y = 0; y < kScreenHeight; ++y) {
                const uint32_t* now = composed_ + y * kScreenWidth;
                const uint32_t* was = composed_shown_ + y * kScreenWidth;
                int lo = 0, hi = kScreenWidth - 1;
                while (lo <= hi && now[lo] == was[lo]) ++lo;
                while (hi >= lo && now[hi] == was[hi]) --hi;
                if (lo > hi) continue;
                changed_[y].lo = std::min<int16_t>(changed_[y].lo, static_cast<int16_t>(lo));
                changed_[y].hi = std::max<int16_t>(changed_[y].hi, static_cast<int16_t>(hi));
            }
            std::memcpy(composed_shown_, composed_, sizeof composed_shown_);
            texture_stale_ = true;
        } else if (showing_ui_) {
            for (Span& span : changed_) span = Span{0, kScreenWidth - 1};
            texture_stale_ = true;
        }
        showing_ui_ = ui;
        const bool drawn = renderer_ ? render_with_renderer() : render_to_surface();
        redraw_ = !drawn; // what could not be drawn now is drawn whole next time
        for (Span& span : changed_) span = Span{};
        if (drawn) {
            for (const SDL_Event& key : keys_to_report_) report_key(key);
            keys_to_report_.clear();
        }
    }

    bool render_with_renderer() {
        int out_w = 0, out_h = 0;
        if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0 || out_w <= 0 || out_h <= 0)
            return false;
        if (texture_stale_) {
            SDL_UpdateTexture(texture_, nullptr, shown_picture(), kScreenWidth * 4);
            texture_stale_ = false;
        }
        const SDL_Rect dest = place_picture(out_w, out_h, config_.aspect, status_rows());
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
        if (status_texture_) {
            if (status_stale_) {
                SDL_UpdateTexture(status_texture_, nullptr, status_pixels_, kStatusWidth * 4);
                status_stale_ = false;
            }
            const SDL_Rect strip = place_status(dest);
            SDL_RenderCopy(renderer_, status_texture_, nullptr, &strip);
        }
        SDL_RenderPresent(renderer_);
        return true;
    }

    // Scales the changed rows into the window surface and hands over just
    // those (all of it, on black, after a resize or an expose).
    bool render_to_surface() {
        SDL_Surface* surface = window_surface();
        if (!surface || surface->w <= 0 || surface->h <= 0) return false;
        const SDL_Rect dest = place_picture(surface->w, surface->h, config_.aspect, status_rows());
        if (dest.x != dest_.x || dest.y != dest_.y || dest.w != dest_.w || dest.h != dest_.h) {
            dest_ = dest;
            map_nearest(kScreenWidth, dest.w, first_column_);
            map_nearest(kScreenHeight, dest.h, first_row_);
            redraw_ = true;
        }
        const bool whole = redraw_;
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
        if (whole) {
            SDL_FillRect(surface, nullptr, 0);
            for (int y = 0; y < kScreenHeight; ++y) draw_row(surface, y, 0, kScreenWidth - 1);
        }
        SDL_Rect rects[kScreenHeight + 1];
        int count = 0;
        if (config_.status_line && (whole || status_stale_)) {
            rects[count] = draw_status(surface);
            if (!whole && rects[count].w > 0 && rects[count].h > 0) ++count;
        }
        for (int y = 0; y < kScreenHeight && !whole; ++y) {
            if (changed_[y].hi < 0) continue;
            const int lo = changed_[y].lo, hi = changed_[y].hi;
            draw_row(surface, y, lo, hi);
            const SDL_Rect rect{dest_.x + first_column_[lo], dest_.y + first_row_[y],
                                first_column_[hi + 1] - first_column_[lo],
                                first_row_[y + 1] - first_row_[y]};
            if (rect.w <= 0 || rect.h <= 0) continue;
            SDL_Rect* last = count ? &rects[count - 1] : nullptr;
            if (last && last->y + last->h == rect.y) { // one rectangle for a run of rows
                const int left = std::min(last->x, rect.x);
                const int right = std::max(last->x + last->w, rect.x + rect.w);
                last->x = left;
                last->w = right - left;
                last->h += rect.h;
            } else {
                rects[count++] = rect;
            }
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (whole)
            SDL_UpdateWindowSurface(window_);
        else if (count)
            SDL_UpdateWindowSurfaceRects(window_, rects, count);
        return true;
    }

    // The status line scaled into the surface below the picture; its rectangle.
    SDL_Rect draw_status(SDL_Surface* surface) {
        status_stale_ = false;
        SDL_Rect strip = place_status(dest_);
        strip.h = std::min(strip.h, surface->h - strip.y);
        if (strip.w <= 0 || strip.h <= 0) return SDL_Rect{};
        const auto pitch = static_cast<size_t>(surface->pitch);
        for (int j = 0; j < strip.h; ++j) {
            const uint32_t* source = status_pixels_ + (j * kStatusHeight / strip.h) * kStatusWidth;
            auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                    static_cast<size_t>(strip.y + j) * pitch) +
                        strip.x;
            for (int i = 0; i < strip.w; ++i) out[i] = source[i * kStatusWidth / strip.w];
        }
        return strip;
    }

    // Columns lo..hi of screen row y, scaled into the surface.
    void draw_row(SDL_Surface* surface, int y, int lo, int hi) {
        const int top = dest_.y + first_row_[y], rows = first_row_[y + 1] - first_row_[y];
        if (rows <= 0) return;
        const auto pitch = static_cast<size_t>(surface->pitch);
        uint8_t* line = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(top) * pitch;
        uint32_t* out = reinterpret_cast<uint32_t*>(line) + dest_.x;
        const uint32_t* source = shown_picture() + y * kScreenWidth;
        for (int x = lo; x <= hi; ++x)
            for (int i = first_column_[x]; i < first_column_[x + 1]; ++i) out[i] = source[x];
        const int from = first_column_[lo];
        const auto bytes = static_cast<size_t>(first_column_[hi + 1] - from) * 4;
        for (size_t r = 1; r < static_cast<size_t>(rows); ++r)
            std::memcpy(reinterpret_cast<uint8_t*>(out + from) + r * pitch, out + from, bytes);
    }

    // Shows a picture of the window's own (the result screen), whole-number
    // scaled and centred on black.
    void show_rgb(const cellduel::window::RgbPicture& picture) {
        int out_w = 0, out_h = 0;
        SDL_Surface* surface = renderer_ ? nullptr : window_surface();
        if (renderer_) {
            if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0) return;
        } else if (surface) {
            out_w = surface->w;
            out_h = surface->h;
        } else {
            return;
        }
        int scale = std::min(out_w / picture.width, out_h / picture.height);
        if (scale < 1) scale = 1;
        const SDL_Rect dest{(out_w - picture.width * scale) / 2,
                            (out_h - picture.height * scale) / 2, picture.width * scale,
                            picture.height * scale};
        if (renderer_) {
            SDL_Texture* texture =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                  picture.width, picture.height);
            if (!texture) return;
            std::vector<uint32_t> argb(picture.pixels.size());
            for (size_t i = 0; i < argb.size(); ++i) argb[i] = 0xFF000000u | picture.pixels[i];
            SDL_UpdateTexture(texture, nullptr, argb.data(), picture.width * 4);
            SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
            SDL_RenderCopy(renderer_, texture, nullptr, &dest);
            SDL_RenderPresent(renderer_);
            SDL_DestroyTexture(texture);
            return;
        }
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        SDL_FillRect(surface, nullptr, 0);
        for (int y = std::max(0, dest.y); y < std::min(out_h, dest.y + dest.h); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                    static_cast<size_t>(y) * surface->pitch);
            const uint32_t* source =
                picture.pixels.data() + static_cast<size_t>((y - dest.y) / scale) * picture.width;
            for (int x = std::max(0, dest.x); x < std::min(out_w, dest.x + dest.w); ++x)
                row[x] = 0xFF000000u | source[(x - dest.x) / scale];
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(window_);
        redraw_ = true; // the game's picture is drawn whole next time
    }

    // Handles what has queued up; true when there was anything.
    bool pump_events() {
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

    const uint32_t* shown_picture() const {
        return showing_ui_ ? composed_ : picture_;
    }

    void handle(const SDL_Event& event) {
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

    void toggle_fullscreen() {
        const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        if (SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            std::fprintf(stderr, "cellduel: cannot switch fullscreen: %s\n", SDL_GetError());
            return;
        }
        SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
        redraw_ = true;
    }

    // Saves what the window shows as the next free cellduel-NNNN.png.
    void save_screenshot() {
        if (!converted_) convert();
        uint8_t pixels[kScreenBytes];
        for (int i = 0; i < kScreenBytes; ++i) pixels[i] = shown_screen_[i] & shown_mask_;
        uint8_t palette[kDacBytes];
        dac_to_rgb(shown_dac_, palette);
        for (; next_screenshot_ < 1000000; ++next_screenshot_) {
            char name[32];
            std::snprintf(name, sizeof name, "cellduel-%04d.png", next_screenshot_);
            struct stat info;
            if (::lstat(name, &info) == 0) continue; // taken, by a file or a dangling link
            std::string error;
            if (write_indexed_png_new(name, kScreenWidth, kScreenHeight, pixels, palette, error)) {
                std::fprintf(stderr, "cellduel: saved %s\n", name);
                test_report("saved %s", name);
                // Where it went, briefly over the picture (never in the picture saved).
                std::string dir;
                if (char* cwd = ::getcwd(nullptr, 0)) {
                    dir = cwd;
                    std::free(cwd);
                }
                if (dir.empty()) dir = ".";
                if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) {
                    // Fullscreen has no title bar: a note over the picture.
                    if (dir.size() > 36) dir = "..." + dir.substr(dir.size() - 33);
                    ui_->set_note({std::string("Saved ") + name + " in", dir});
                    redraw_ = true;
                } else {
                    SDL_SetWindowTitle(
                        window_, ("cellduel: saved " + std::string(name) + " in " + dir).c_str());
                    caption_until_ = Clock::now() + std::chrono::seconds(3);
                    captioned_ = true;
                }
                ++next_screenshot_;
                return;
            }
            if (::lstat(name, &info) == 0) continue; // someone else took it meanwhile
            std::fprintf(stderr, "cellduel: cannot save %s: %s\n", name, error.c_str());
            return;
        }
        std::fprintf(stderr, "cellduel: no free screenshot name left\n");
    }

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
    bool paced_ = false;   // deadline_ holds the last picture's slot
    Clock::time_point deadline_;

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

} // namespace

std::unique_ptr<Window> open_window(const WindowConfig& config, std::string& error) {
    auto window = std::make_unique<SdlWindow>();
    if (!window->start(config, error)) return nullptr;
    return window;
}

} // namespace pc
