// Opening and closing the window's video: the display found (or why not),
// the window's size, and the way pictures reach it (a GPU renderer's
// texture, or the window's own surface where OpenGL would run on the CPU).
#include "sdl_window.h"

#include <SDL_syswm.h>

#include <cstdio>
#include <cstring>

namespace pc {

// The machine has set mode 0x13: the window appears, black until the first present.
void SdlWindow::show_window() {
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
    pacer_.restart();
    converted_ = false;
    convert();
    render();
    showing_ = "";
    frames_ = 0;
    report_window();
    pump_events();
}

// The window's size in window coordinates: the largest whole multiple of the
// picture that fits in 80 % of the desktop, 3 when the desktop is not known
// (with --aspect: pixels `scale` wide and rows_per_row(scale) tall).
void SdlWindow::default_size(int& width, int& height) const {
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

bool SdlWindow::open_video(std::string& error) {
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
        error =
            x_display ? "no X server answers at DISPLAY=" + x_name : std::string(SDL_GetError());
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
    window_ = SDL_CreateWindow("cellduel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, flags);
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
bool SdlWindow::choose_drawing() {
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
SDL_Surface* SdlWindow::window_surface() {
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

bool SdlWindow::create_texture() {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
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
bool SdlWindow::window_destroyed(const SDL_Event& event) const {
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
void SdlWindow::restore_caption() {
    if (!captioned_ || !window_ || Clock::now() < caption_until_) return;
    SDL_SetWindowTitle(window_, "cellduel");
    captioned_ = false;
}

void SdlWindow::close_video() {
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

} // namespace pc
