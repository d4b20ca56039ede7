#include "text.h"

#include "frame_buffer.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace cellduel {

namespace {

// The eight bytes of a glyph row: 0xFF where its bit is set (bit 7 the first
// pixel), in memory order.
constexpr std::array<uint64_t, 256> make_row_masks() {
    std::array<uint64_t, 256> masks{};
    for (int bits = 0; bits < 256; ++bits)
        for (int c = 0; c < 8; ++c)
            if (bits & (0x80 >> c)) masks[static_cast<size_t>(bits)] |= uint64_t{0xFF} << (8 * c);
    return masks;
}
constexpr std::array<uint64_t, 256> kRowMasks = make_row_masks();
static_assert(std::endian::native == std::endian::little);

} // namespace

void draw_glyph(Video& v, int16_t x, int16_t y, uint8_t ch, int16_t colour) {
    // The ROM holds codes 0..127; the game draws nothing higher.
    const uint8_t* glyph = pc::rom_font() + 8 * (ch & 0x7F);
    int offset = y * 320 + x;
    // A row at a time: its eight pixels read, the set ones replaced, written back.
    for (int r = 0; r < 8; ++r, offset += 320) {
        ++colour; // row 0 is drawn in colour + 1, never in colour itself
        const uint64_t mask = kRowMasks[glyph[r]];
        if (!mask) continue;
        uint8_t* pixels = v.frame_buffer + offset;
        if (offset + 8 > kFrameBufferBytes) { // the buffer's last bytes: pixel by pixel
            for (int c = 0; c < 8; ++c)
                if (glyph[r] & (0x80 >> c)) pixels[c] = static_cast<uint8_t>(colour);
            continue;
        }
        uint64_t row;
        std::memcpy(&row, pixels, 8);
        row = (row & ~mask) | (mask & (0x0101010101010101ull * static_cast<uint8_t>(colour)));
        std::memcpy(pixels, &row, 8);
    }
}

void draw_text(Video& v, int16_t x, int16_t y, int16_t colour, const char* text) {
    for (int i = 0; text[i] != 0; ++i)
        draw_glyph(v, static_cast<int16_t>(x + 8 * i), y, static_cast<uint8_t>(text[i]), colour);
}

} // namespace cellduel
