// Text in the ROM's 8 x 8 characters, drawn into the frame buffer with a colour
// ramp: row r of a glyph in colour + 1 + r. Only set pixels are drawn; nothing clips.
#pragma once

#include "video.h"

#include <cstdint>

namespace cellduel {

// Draws character `ch` with its top-left pixel at (x, y).
void draw_glyph(Video& v, int16_t x, int16_t y, uint8_t ch, int16_t colour);
// Draws the NUL-terminated `text` on one line, character i at x + 8 i.
void draw_text(Video& v, int16_t x, int16_t y, int16_t colour, const char* text);

} // namespace cellduel
