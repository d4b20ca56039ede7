#include "sdl_setup.h"

#include "data_files.h"

#include <SDL.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <vector>

namespace pc {
namespace {

// An X error is reported to a handler that, by default, ends the program with
// status 1; ours lets it pass (see keep_x_errors_from_ending_the_program).
int let_x_error_pass(void*, void*) {
    return 0;
}

} // namespace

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

} // namespace pc
