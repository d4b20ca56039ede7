/*
 * Blanks the whole line to opaque black, then sets a grey pixel for each font bit that is set.
 */
#include "status_line.h"

#include <algorithm>

namespace pc {

void draw_status_line(const std::string& text, uint32_t* pixels) {
    std::fill(pixels, pixels + kStatusWidth * kStatusHeight, 0xFF000000u);
    const uint8_t* font = rom_font();
    // The 4-pixel left margin costs one column: 640 / 8 - 1 = 79.
    const size_t columns = std::min<size_t>(text.size(), kStatusWidth / 8 - 1);
    for (size_t c = 0; c < columns; ++c) {
        const uint8_t ch = static_cast<uint8_t>(text[c]) & 0x7F;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (font[ch * 8 + y] & (0x80 >> x))
                    pixels[(y + 4) * kStatusWidth + 4 + static_cast<int>(c) * 8 + x] = 0xFFB4B4B4u;
    }
}

} // namespace pc
