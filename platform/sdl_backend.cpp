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

#include "bindings.h"
#include "data_files.h"
#include "png_file.h"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace pc {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPictureHeightAspect = 240; // 200 rows on a 4:3 monitor, in square pixels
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

// Scan code set 1 by key position. An extended key sends 0xE0 before its
// make and before its break code.
struct KeyCode {
    SDL_Scancode key;
    uint8_t code;
    bool extended;
};

constexpr KeyCode kKeyCodes[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, false},
    {SDL_SCANCODE_1, 0x02, false},
    {SDL_SCANCODE_2, 0x03, false},
    {SDL_SCANCODE_3, 0x04, false},
    {SDL_SCANCODE_4, 0x05, false},
    {SDL_SCANCODE_5, 0x06, false},
    {SDL_SCANCODE_6, 0x07, false},
    {SDL_SCANCODE_7, 0x08, false},
    {SDL_SCANCODE_8, 0x09, false},
    {SDL_SCANCODE_9, 0x0A, false},
    {SDL_SCANCODE_0, 0x0B, false},
    {SDL_SCANCODE_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, 0x0D, false},
    {SDL_SCANCODE_BACKSPACE, 0x0E, false},
    {SDL_SCANCODE_TAB, 0x0F, false},
    {SDL_SCANCODE_Q, 0x10, false},
    {SDL_SCANCODE_W, 0x11, false},
    {SDL_SCANCODE_E, 0x12, false},
    {SDL_SCANCODE_R, 0x13, false},
    {SDL_SCANCODE_T, 0x14, false},
    {SDL_SCANCODE_Y, 0x15, false},
    {SDL_SCANCODE_U, 0x16, false},
    {SDL_SCANCODE_I, 0x17, false},
    {SDL_SCANCODE_O, 0x18, false},
    {SDL_SCANCODE_P, 0x19, false},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false},
    {SDL_SCANCODE_RETURN, 0x1C, false},
    {SDL_SCANCODE_LCTRL, 0x1D, false},
    {SDL_SCANCODE_A, 0x1E, false},
    {SDL_SCANCODE_S, 0x1F, false},
    {SDL_SCANCODE_D, 0x20, false},
    {SDL_SCANCODE_F, 0x21, false},
    {SDL_SCANCODE_G, 0x22, false},
    {SDL_SCANCODE_H, 0x23, false},
    {SDL_SCANCODE_J, 0x24, false},
    {SDL_SCANCODE_K, 0x25, false},
    {SDL_SCANCODE_L, 0x26, false},
    {SDL_SCANCODE_SEMICOLON, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, 0x28, false},
    {SDL_SCANCODE_GRAVE, 0x29, false},
    {SDL_SCANCODE_LSHIFT, 0x2A, false},
    {SDL_SCANCODE_BACKSLASH, 0x2B, false},
    {SDL_SCANCODE_NONUSHASH, 0x2B, false}, // the same key on ISO keyboards
    {SDL_SCANCODE_Z, 0x2C, false},
    {SDL_SCANCODE_X, 0x2D, false},
    {SDL_SCANCODE_C, 0x2E, false},
    {SDL_SCANCODE_V, 0x2F, false},
    {SDL_SCANCODE_B, 0x30, false},
    {SDL_SCANCODE_N, 0x31, false},
    {SDL_SCANCODE_M, 0x32, false},
    {SDL_SCANCODE_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, 0x34, false},
    // The "/" key (53 on a PC) sends player 1's step key (keypad 5) instead,
    // so that player 1 can step its tool on a keyboard without a keypad; no
    // binding uses 53.
    {SDL_SCANCODE_SLASH, cellduel::kPlayerKeys[0].step, false},
    {SDL_SCANCODE_RSHIFT, 0x36, false},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_LALT, 0x38, false},
    {SDL_SCANCODE_SPACE, 0x39, false},
    {SDL_SCANCODE_CAPSLOCK, 0x3A, false},
    {SDL_SCANCODE_F1, 0x3B, false},
    {SDL_SCANCODE_F2, 0x3C, false},
    {SDL_SCANCODE_F3, 0x3D, false},
    {SDL_SCANCODE_F4, 0x3E, false},
    {SDL_SCANCODE_F5, 0x3F, false},
    {SDL_SCANCODE_F6, 0x40, false},
    {SDL_SCANCODE_F7, 0x41, false},
    {SDL_SCANCODE_F8, 0x42, false},
    {SDL_SCANCODE_F9, 0x43, false},
    {SDL_SCANCODE_F10, 0x44, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, false},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, false},
    {SDL_SCANCODE_KP_7, 0x47, false},
    {SDL_SCANCODE_KP_8, 0x48, false},
    {SDL_SCANCODE_KP_9, 0x49, false},
    {SDL_SCANCODE_KP_MINUS, 0x4A, false},
    {SDL_SCANCODE_KP_4, 0x4B, false},
    {SDL_SCANCODE_KP_5, 0x4C, false},
    {SDL_SCANCODE_KP_6, 0x4D, false},
    {SDL_SCANCODE_KP_PLUS, 0x4E, false},
    {SDL_SCANCODE_KP_1, 0x4F, false},
    {SDL_SCANCODE_KP_2, 0x50, false},
    {SDL_SCANCODE_KP_3, 0x51, false},
    {SDL_SCANCODE_KP_0, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, 0x53, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false},
    // F11 and F12 (0x57, 0x58) belong to the window and are never sent.
    {SDL_SCANCODE_KP_ENTER, 0x1C, true},
    {SDL_SCANCODE_RCTRL, 0x1D, true},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, true},
    {SDL_SCANCODE_PRINTSCREEN, 0x37, true}, // as sent while a modifier is held
    {SDL_SCANCODE_RALT, 0x38, true},
    {SDL_SCANCODE_HOME, 0x47, true},
    {SDL_SCANCODE_UP, 0x48, true},
    {SDL_SCANCODE_PAGEUP, 0x49, true},
    {SDL_SCANCODE_LEFT, 0x4B, true},
    {SDL_SCANCODE_RIGHT, 0x4D, true},
    {SDL_SCANCODE_END, 0x4F, true},
    {SDL_SCANCODE_DOWN, 0x50, true},
    {SDL_SCANCODE_PAGEDOWN, 0x51, true},
    {SDL_SCANCODE_INSERT, 0x52, true},
    {SDL_SCANCODE_DELETE, 0x53, true},
    {SDL_SCANCODE_LGUI, 0x5B, true},
    {SDL_SCANCODE_RGUI, 0x5C, true},
    {SDL_SCANCODE_APPLICATION, 0x5D, true},
};

// Per SDL scancode: 0 for a key the PC keyboard does not send, otherwise the
// make code with bit 8 set, and bit 9 for an extended key.
constexpr std::array<uint16_t, SDL_NUM_SCANCODES> make_key_table() {
    std::array<uint16_t, SDL_NUM_SCANCODES> table{};
    for (const KeyCode& k : kKeyCodes)
        table[k.key] = static_cast<uint16_t>(0x100 | (k.extended ? 0x200 : 0) | k.code);
    return table;
}

constexpr std::array<uint16_t, SDL_NUM_SCANCODES> kKeyTable = make_key_table();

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

// Where the 320 x 200 screen lands in an output of `out_w` x `out_h` pixels:
// the largest whole multiple that fits (of 320 x 240 with `aspect`), centred;
// an output smaller than one picture gets the picture shrunk to fit its shape.
SDL_Rect place_picture(int out_w, int out_h, bool aspect) {
    const int pic_w = kScreenWidth, pic_h = aspect ? kPictureHeightAspect : kScreenHeight;
    SDL_Rect dest{};
    const int scale = std::min(out_w / pic_w, out_h / pic_h);
    if (scale >= 1) {
        dest.w = pic_w * scale;
        dest.h = pic_h * scale;
    } else if (out_w * pic_h < out_h * pic_w) {
        dest.w = out_w;
        dest.h = out_w * pic_h / pic_w;
    } else {
        dest.h = out_h;
        dest.w = out_h * pic_w / pic_h;
    }
    dest.x = (out_w - dest.w) / 2;
    dest.y = (out_h - dest.h) / 2;
    return dest;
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
        started_ = Clock::now();
        start_ticks_ = ticks_since_midnight();
        quit_ = false;
        return open_video(error);
    }

    uint32_t tick_count() override {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - started_);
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
            break;
        case SyncPoint::present_end:
            pending_ = true;
            break;
        case SyncPoint::idle:
            idle();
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

    bool take_pause_key() override {
        const bool pressed = pause_key_;
        pause_key_ = false;
        return pressed;
    }

    void set_status(const std::string& text) override {
        if (text == status_) return;
        status_ = text;
        if (window_)
            SDL_SetWindowTitle(window_, text.empty() ? "cellduel" : ("cellduel - " + text).c_str());
    }

    void set_fps(int fps) override {
        if (fps == config_.fps) return;
        config_.fps = fps;
        paced_ = false; // the next picture starts the count afresh
    }

  private:
    void idle() {
        if (!window_) {
            SDL_Delay(kIdleWaitMs);
            return;
        }
        // A DAC or screen change without a present shows while idling too.
        if (pending_ || screen_changed()) show();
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
        SDL_ShowWindow(window_);
        pending_ = false;
        paced_ = false;
        converted_ = false;
        convert();
        render();
        pump_events();
    }

    int picture_height() const { return config_.aspect ? kPictureHeightAspect : kScreenHeight; }

    // The window's size in window coordinates: the largest whole multiple of the
    // picture that fits in 80 % of the desktop, 3 when the desktop is not known.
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
            if (w > 0)
                scale =
                    std::max(1, std::min(w * 8 / 10 / kScreenWidth, h * 8 / 10 / picture_height()));
        }
        width = kScreenWidth * scale;
        height = picture_height() * scale;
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
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return false;
        }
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
        SDL_SetWindowMinimumSize(window_, kScreenWidth, picture_height());
        set_window_icon(window_, config_.data_dir);
        if (!choose_drawing()) {
            error = SDL_GetError();
            close_video();
            return false;
        }
        SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE); // nothing uses it; fewer wake-ups
        SDL_ShowCursor(config_.fullscreen ? SDL_DISABLE : SDL_ENABLE);
        std::memset(held_, 0, sizeof held_);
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
        return true;
    }

    void close_video() {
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
        if (convert() || redraw_) render();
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

        uint8_t rgb[kDacBytes];
        dac_to_rgb(shown_dac_, rgb);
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
        const bool drawn = renderer_ ? render_with_renderer() : render_to_surface();
        redraw_ = !drawn; // what could not be drawn now is drawn whole next time
        for (Span& span : changed_) span = Span{};
    }

    bool render_with_renderer() {
        int out_w = 0, out_h = 0;
        if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0 || out_w <= 0 || out_h <= 0)
            return false;
        if (texture_stale_) {
            SDL_UpdateTexture(texture_, nullptr, picture_, kScreenWidth * 4);
            texture_stale_ = false;
        }
        const SDL_Rect dest = place_picture(out_w, out_h, config_.aspect);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
        SDL_RenderPresent(renderer_);
        return true;
    }

    // Scales the changed rows into the window surface and hands over just
    // those (all of it, on black, after a resize or an expose).
    bool render_to_surface() {
        SDL_Surface* surface = window_surface();
        if (!surface || surface->w <= 0 || surface->h <= 0) return false;
        const SDL_Rect dest = place_picture(surface->w, surface->h, config_.aspect);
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
        SDL_Rect rects[kScreenHeight];
        int count = 0;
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

    // Columns lo..hi of screen row y, scaled into the surface.
    void draw_row(SDL_Surface* surface, int y, int lo, int hi) {
        const int top = dest_.y + first_row_[y], rows = first_row_[y + 1] - first_row_[y];
        if (rows <= 0) return;
        const auto pitch = static_cast<size_t>(surface->pitch);
        uint8_t* line = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(top) * pitch;
        uint32_t* out = reinterpret_cast<uint32_t*>(line) + dest_.x;
        const uint32_t* source = picture_ + y * kScreenWidth;
        for (int x = lo; x <= hi; ++x)
            for (int i = first_column_[x]; i < first_column_[x + 1]; ++i) out[i] = source[x];
        const int from = first_column_[lo];
        const auto bytes = static_cast<size_t>(first_column_[hi + 1] - from) * 4;
        for (size_t r = 1; r < static_cast<size_t>(rows); ++r)
            std::memcpy(reinterpret_cast<uint8_t*>(out + from) + r * pitch, out + from, bytes);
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

    void handle(const SDL_Event& event) {
        switch (event.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                quit_ = true;
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                release_held_keys();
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
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Scancode key = event.key.keysym.scancode;
            const bool down = event.type == SDL_KEYDOWN;
            if (key == SDL_SCANCODE_PAUSE) {
                if (down && !event.key.repeat) pause_key_ = true;
            } else if (key == SDL_SCANCODE_F11 || key == SDL_SCANCODE_F12) {
                if (down && !event.key.repeat) {
                    if (key == SDL_SCANCODE_F11)
                        toggle_fullscreen();
                    else
                        save_screenshot();
                }
            } else {
                send_key(key, down); // a repeat sends the make code again
            }
            break;
        }
        default:
            break;
        }
    }

    void send_key(SDL_Scancode key, bool down) {
        const int index = static_cast<int>(key);
        if (index < 0 || index >= SDL_NUM_SCANCODES) return;
        const uint16_t entry = kKeyTable[static_cast<size_t>(index)];
        if (!entry) return;
        held_[index] = down;
        if (!bytes_) return; // no hand-off to deliver it at (closing)
        if (entry & 0x200) bytes_->push_back(0xE0);
        bytes_->push_back(static_cast<uint8_t>((entry & 0x7F) | (down ? 0 : 0x80)));
    }

    // The window lost the keyboard: whatever is held would never be released.
    void release_held_keys() {
        for (int key = 0; key < SDL_NUM_SCANCODES; ++key)
            if (held_[key]) send_key(static_cast<SDL_Scancode>(key), false);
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
    uint32_t picture_[kScreenBytes] = {}; // the same in 0xAARRGGBB
    Span changed_[kScreenHeight];         // what changed in picture_ since it was last drawn

    bool pending_ = false; // a presented picture waits to be shown
    bool redraw_ = false;  // the window needs all of its picture drawn again
    bool paced_ = false;   // deadline_ holds the last picture's slot
    Clock::time_point deadline_;

    bool quit_ = false;
    bool pause_key_ = false;
    std::string status_;
    bool shown_mode_ = false;           // the machine's mode 0x13 has been seen
    bool held_[SDL_NUM_SCANCODES] = {}; // keys whose make code went out without a break yet
    int next_screenshot_ = 1;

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
