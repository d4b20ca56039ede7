// What the window does with the machine's picture on its way to the screen,
// without changing a byte of the machine: the display colours (calm, colour
// blind) and where the picture lands in the window.
#pragma once

#include <cstdint>

namespace cellduel::window {

struct ColourSettings {
    bool calm = false;         // colours 1..3 at a steady brightness
    bool colour_blind = false; // the players in sky blue and orange
};

// The DAC as the window shows it (6-bit components, 256 entries). Calm:
// the component that the game pulses in colours 1..3 (green of 1, red of 2,
// blue of 3) is shown at one steady value while it lies in the pulsing range
// 30..63. Colour blind: colours 1..3 become sky blue, orange and reddish
// purple, poison yellow, and the green and red ramps 100..115 (captions,
// labels, bars, markers, and the explosions) sky blue and orange, each at
// the brightness the game gave it.
void display_dac(const uint8_t* dac, const ColourSettings& settings, uint8_t* shown);

// The steady value of a pulsing component in calm colours.
inline constexpr uint8_t kCalmLevel = 47;

// A player's colour as the overlays draw it (0x00RRGGBB): player 0 or 1.
uint32_t player_colour(int player, bool colour_blind);

// Where the 320 x 200 picture lands in an output of out_w x out_h pixels:
// each game pixel becomes sx x sy output pixels, whole numbers both, centred.
// Square pixels take the largest whole multiple that fits; with `aspect`
// a pixel is sx wide and aspect_rows(sx) tall (3 x 4, 4 x 5, 5 x 6, 6 x 7, ...),
// the largest that fits, so that every game row becomes the same number of
// window rows. Never below 1 x 1: an output smaller than the picture shows
// its middle.
struct Placement {
    int x = 0, y = 0, w = 0, h = 0;
    int sx = 1, sy = 1;
};
Placement place_picture(int out_w, int out_h, bool aspect);

// The window rows per game row for a pixel `sx` wide with `aspect`: 1.2 x sx
// rounded to the nearest whole number.
constexpr int aspect_rows(int sx) {
    return (6 * sx + 2) / 5;
}

} // namespace cellduel::window
