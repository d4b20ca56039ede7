// The frame buffer and its drawing primitives. The frame buffer is the picture
// that is shown and, inside the arena, the cells of the game.
#pragma once

#include "video.h"

#include <cstdint>

namespace cellduel {

// Makes the frame buffer ready and fills it with 0 (it lives inside the
// value, so there is always memory for it).
bool create_frame_buffer(Video& v);
// Fills all 64,001 bytes with 0.
void clear_frame_buffer(Video& v);
// Copies bytes 0..63,999 of the frame buffer onto the screen; the machine
// counts the picture (its virtual clock runs on presents). The game wraps this
// in its hand-offs (game.h); on its own it is the bare copy.
void present_frame(Video& v);
// Sets column x from row y1 down to y2; nothing when y1 > y2.
void draw_vertical_line(Video& v, int16_t x, int16_t y1, int16_t y2, uint8_t colour);
// Sets every pixel within distance r of (x, y), built from vertical lines.
void fill_disc(Video& v, int16_t x, int16_t y, int16_t r, uint8_t colour);
// Draws sprite `index` scaled to size x size, centred on (x, y), skipping 0 bytes.
void draw_scaled_sprite(Video& v, int16_t index, int16_t size, int16_t x, int16_t y);

} // namespace cellduel
