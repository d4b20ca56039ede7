// What the window needs to find before it opens: whether there is a display
// at all, which X display alone is in sight, whether drawing would go through
// OpenGL emulated on the CPU, and the window's icon.
#pragma once

#include <string>

struct SDL_Window;
struct SDL_Renderer;

namespace pc {

// The window's icon: our own picture, found where the pictures are. A missing
// icon only leaves the desktop's default one.
void set_window_icon(SDL_Window* window, const std::string& data_dir);
// True when SDL_VIDEODRIVER chooses the driver by hand.
bool video_driver_forced();
// False when there is plainly nowhere to show a window (Linux: no X or Wayland
// display, no console graphics device), as in an ssh session.
bool display_in_sight();
// X errors are let pass instead of ending the program (a window closing may
// still be answered with BadWindow).
void keep_x_errors_from_ending_the_program();
// The X display named in DISPLAY when it is the only one in sight, else null.
const char* x_display_only();
// True when the machine shows no graphics device at all.
bool no_graphics_device();
// True when `renderer` draws through OpenGL emulated on the CPU.
bool renders_through_cpu_opengl(SDL_Renderer* renderer);

} // namespace pc
