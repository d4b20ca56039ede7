// The status line below the picture (a network game's, a demo's): 80 columns
// of the 8 x 8 font at half the picture's pixel size, so it takes 8 of the
// picture's rows. No SDL.
#pragma once

#include "machine.h"

#include <cstdint>
#include <string>

namespace pc {

inline constexpr int kStatusWidth = 2 * kScreenWidth, kStatusHeight = 16;
inline constexpr int kStatusRows = kStatusHeight / 2;

// `text` into `pixels` (kStatusWidth x kStatusHeight, 0xAARRGGBB): light grey
// on black, cut to what fits.
void draw_status_line(const std::string& text, uint32_t* pixels);

} // namespace pc
