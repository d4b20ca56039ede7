#include "text.h"

#include "frame_buffer.h"

namespace cellduel {

void draw_glyph(Video& v, int16_t x, int16_t y, uint8_t ch, int16_t colour) {
    // The ROM holds codes 0..127; the game draws nothing higher.
    const uint8_t* glyph = pc::rom_font() + 8 * (ch & 0x7F);
    int offset = y * 320 + x;
    for (int r = 0; r < 8; ++r, offset += 320) {
        ++colour; // row 0 is drawn in colour + 1, never in colour itself
        for (int c = 0; c < 8; ++c)
            if (glyph[r] & (0x80 >> c)) v.frame_buffer[offset + c] = static_cast<uint8_t>(colour);
    }
}

void draw_text(Video& v, int16_t x, int16_t y, int16_t colour, const char* text) {
    for (int i = 0; text[i] != 0; ++i)
        draw_glyph(v, static_cast<int16_t>(x + 8 * i), y, static_cast<uint8_t>(text[i]), colour);
}

} // namespace cellduel
